/*
 * Turns lever states into timed key-down edges, one element at a time. levers_set first runs the
 * state machine up to the moment of the change and then notes the press; run_to steps through each
 * mark and space that has ended, asks next_element what follows and starts it. Output changes pass
 * through one function that keeps the output state and drops repeats. next_deadline tells a caller
 * when run_to has work again.
 */
#include "platform/keyer.h"

#include <algorithm>

namespace beeplo::platform {

namespace {

struct ModeName {
  KeyerMode mode;
  std::string_view name;
};
constexpr ModeName mode_names[] = {
    {KeyerMode::iambic_a, "a"},
    {KeyerMode::iambic_b, "b"},
    {KeyerMode::ultimatic, "ultimatic"},
    {KeyerMode::straight, "straight"},
};

}  // namespace

std::optional<KeyerMode> keyer_mode_parse(std::string_view text) {
  for (const ModeName& m : mode_names) {
    if (m.name == text) return m.mode;
  }
  return std::nullopt;
}

std::string_view keyer_mode_name(KeyerMode mode) {
  for (const ModeName& m : mode_names) {
    if (m.mode == mode) return m.name;
  }
  return "?";
}

// Both sources are kept above zero: 0 wpm is clamped to 5 before the division, and a program's
// unit of 0 becomes 1 ns. With a zero unit every element would end where it starts, and run_to
// would never finish while a lever is held.
Nanoseconds Keyer::unit() const {
  return settings_.wpm ? keyer_unit_of_wpm(std::clamp(*settings_.wpm, keyer_wpm_min, keyer_wpm_max))
                       : std::max<Nanoseconds>(send_unit_, 1);
}

std::optional<Nanoseconds> Keyer::next_deadline() const {
  if (phase_ == Phase::idle) return std::nullopt;
  return phase_end_;
}

void Keyer::edge(Nanoseconds time, bool down, std::vector<KeyerEdge>* edges) {
  if (down == down_) return;
  down_ = down;
  if (edges) edges->push_back({time, down});
}

void Keyer::element_start(Element element, Nanoseconds time, std::vector<KeyerEdge>* edges) {
  const Nanoseconds u = unit();
  const int weight = std::clamp(settings_.weight, keyer_weight_min, keyer_weight_max);
  // At 20 wpm the unit is 60 ms: weight 50 gives a dit of 60 ms down and 60 up, weight 75 gives 90
  // and 30. A dah adds two units to the mark only, so 180 and 60 at weight 50.
  const Nanoseconds dit_down = u * weight / 50;
  element_ = element;
  (element == Element::dit ? dit_memory_ : dah_memory_) = false;
  // Iambic B remembers the other lever when it is already down as the
  // element starts (a squeeze held); A only when it is pressed during it.
  if (settings_.mode == KeyerMode::iambic_b) {
    if (element == Element::dit && dah_) dah_memory_ = true;
    if (element == Element::dah && dit_) dit_memory_ = true;
  }
  phase_ = Phase::mark;
  phase_end_ = time + dit_down + (element == Element::dah ? 2 * u : 0);
  space_length_ = 2 * u - dit_down;
  edge(time, true, edges);
}

Keyer::Element Keyer::next_element() {
  if (settings_.mode == KeyerMode::straight) return Element::none;
  if (settings_.mode == KeyerMode::ultimatic) {
    if (last_remembered_ != Element::none &&
        (last_remembered_ == Element::dit ? dit_memory_ : dah_memory_)) {
      return last_remembered_;
    }
    if (dit_memory_) return Element::dit;
    if (dah_memory_) return Element::dah;
    if (dit_ && dah_) return last_pressed_ == Element::dah ? Element::dah : Element::dit;
    if (dit_) return Element::dit;
    if (dah_) return Element::dah;
    return Element::none;
  }
  const Element other = element_ == Element::dit ? Element::dah : Element::dit;
  const bool other_memory = other == Element::dit ? dit_memory_ : dah_memory_;
  const bool same_memory = element_ == Element::dit ? dit_memory_ : dah_memory_;
  // The other element goes first, which makes a squeeze alternate. element_ still holds the one
  // just keyed, because run_to clears it only on going to rest.
  if (other_memory || lever(other)) return other;
  if (same_memory || lever(element_)) return element_;
  return Element::none;
}

void Keyer::run_to(Nanoseconds time, std::vector<KeyerEdge>* edges) {
  while (phase_ != Phase::idle && phase_end_ <= time) {
    now_ = phase_end_;
    if (phase_ == Phase::mark) {
      edge(phase_end_, false, edges);
      phase_ = Phase::space;
      // The end moves on from the planned time, not from the time of the call, so a late run_to
      // does not stretch the elements.
      phase_end_ += space_length_;
      continue;
    }
    const Element next = next_element();
    if (next == Element::none) {
      phase_ = Phase::idle;
      element_ = Element::none;
      dit_memory_ = dah_memory_ = false;
      last_remembered_ = Element::none;
      // The mode can turn straight in the middle of an element; the key line takes the levers'
      // state here, once that element's space is over.
      if (settings_.mode == KeyerMode::straight) edge(now_, dit_ || dah_, edges);
    } else {
      element_start(next, phase_end_, edges);
    }
  }
  now_ = std::max(now_, time);
}

void Keyer::levers_set(Nanoseconds time, bool first, bool second, std::vector<KeyerEdge>* edges) {
  run_to(time, edges);
  const bool dit = settings_.swapped ? second : first;
  const bool dah = settings_.swapped ? first : second;
  const bool dit_pressed = dit && !dit_;
  const bool dah_pressed = dah && !dah_;
  dit_ = dit;
  dah_ = dah;
  if (dah_pressed) last_pressed_ = Element::dah;
  if (dit_pressed) last_pressed_ = Element::dit;
  if (phase_ != Phase::idle) {
    // Pressed while an element is keyed: remembered for the choice at its
    // end.
    if (dah_pressed) {
      dah_memory_ = true;
      last_remembered_ = Element::dah;
    }
    if (dit_pressed) {
      dit_memory_ = true;
      last_remembered_ = Element::dit;
    }
    return;
  }
  if (settings_.mode == KeyerMode::straight) {
    edge(now_, dit_ || dah_, edges);
    return;
  }
  if (dit_pressed || dah_pressed) {
    // From rest: the lever pressed keys at once (the dit when both come
    // together).
    element_start(dit_pressed ? Element::dit : Element::dah, now_, edges);
  }
}

}  // namespace beeplo::platform
