// The electronic keyer between a paddle's two levers and the key line.
//
// The program reads the key line as it reads a straight key; with a paddle
// the machine puts this keyer in front of it, so the receiver, the recorder
// and the trainers see the keyer's output as CTS down and up. The keyer is
// a pure state machine on the machine's clock: it is told the levers' edges
// with their times and keys its elements from them, so the same lever
// timeline always gives the same element train, on either machine.
//
// Elements: a dit is `dit_down` of key down and `dit_up` of key up, a dah
// two units longer down (at weight 50, 1 + 1 and 3 + 1 units). The weight
// moves time from the space to the mark and keeps every element's period.
//
// Modes:
//  - iambic A: a squeeze alternates dits and dahs; a lever pressed while
//    an element is keyed is remembered (dot and dash memory) and keyed
//    next, even when released by then. Letting go of a squeeze ends the
//    train with the element being keyed.
//  - iambic B: as A, but a lever that is down at any moment of an element
//    is remembered, so letting go of a squeeze keys one more element, the
//    other one.
//  - Ultimatic: while both levers are down, the one pressed last repeats;
//    letting it go gives the other one back. A lever pressed and let go
//    during an element is keyed once after it.
//  - straight: the key is down while either lever is (a single lever, a
//    bug or a straight key on the paddle's input); nothing is timed.
//
// A lever's memory window is the element being keyed, its mark and the
// space after it: a press from the element's start to the end of its space
// is remembered; the next element is chosen at the end of that space, so
// the space between two elements is always whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace beeplo::platform {

enum class KeyerMode : std::uint8_t { iambic_a, iambic_b, ultimatic, straight };

// "a", "b", "ultimatic", "straight"; nothing for anything else.
std::optional<KeyerMode> keyer_mode_parse(std::string_view text);
std::string_view keyer_mode_name(KeyerMode mode);

struct KeyerSettings {
  KeyerMode mode = KeyerMode::iambic_b;
  // Words per minute (PARIS: a unit of 1200 / wpm ms); none: the unit the
  // program sends at (Machine::send_unit).
  std::optional<int> wpm;
  // Percent of a dit's period that is key down: 50 is 1:1.
  int weight = 50;
  // The dah lever on the left: the paddle's first lever keys dahs.
  bool swapped = false;
  bool operator==(const KeyerSettings&) const = default;
};

inline constexpr int keyer_wpm_min = 5;
inline constexpr int keyer_wpm_max = 60;
inline constexpr int keyer_weight_min = 25;
inline constexpr int keyer_weight_max = 75;

// The unit of a speed in words per minute.
constexpr Nanoseconds keyer_unit_of_wpm(int wpm) { return 1'200'000'000 / wpm; }

// One change of the keyer's output.
struct KeyerEdge {
  Nanoseconds time = 0;
  bool down = false;
  bool operator==(const KeyerEdge&) const = default;
};

class Keyer {
 public:
  explicit Keyer(KeyerSettings settings = {}) : settings_(settings) {}

  // Takes effect from the next element on.
  void settings_set(KeyerSettings settings) { settings_ = settings; }
  const KeyerSettings& settings() const { return settings_; }
  // The unit when the settings give no speed.
  void send_unit_set(Nanoseconds unit) { send_unit_ = unit; }
  // The unit keyed at.
  Nanoseconds unit() const;

  // The paddle's levers from `time` on (first and second lever, as wired:
  // dit and dah unless swapped). Runs the keyer to `time` first. Times
  // never go back; an earlier time counts as the last one.
  // Output edges made up to and including `time` are appended to `edges`.
  void levers_set(Nanoseconds time, bool first, bool second,
                  std::vector<KeyerEdge>* edges = nullptr);
  // Keys what is due up to and including `time`.
  void run_to(Nanoseconds time, std::vector<KeyerEdge>* edges = nullptr);

  // The output as of the last time run to.
  bool down() const { return down_; }
  // When the keyer next changes by itself (the end of a mark or a space);
  // nothing while it waits for a lever.
  std::optional<Nanoseconds> next_deadline() const;

 private:
  enum class Element : std::uint8_t { none, dit, dah };
  enum class Phase : std::uint8_t { idle, mark, space };

  void element_start(Element element, Nanoseconds time, std::vector<KeyerEdge>* edges);
  Element next_element();
  void edge(Nanoseconds time, bool down, std::vector<KeyerEdge>* edges);
  bool lever(Element e) const { return e == Element::dit ? dit_ : dah_; }

  KeyerSettings settings_;
  Nanoseconds send_unit_ = keyer_unit_of_wpm(20);
  Nanoseconds now_ = 0;
  bool dit_ = false;
  bool dah_ = false;
  bool dit_memory_ = false;
  bool dah_memory_ = false;
  // Ultimatic: the lever pressed last.
  Element last_pressed_ = Element::none;
  // The lever whose memory was set last (Ultimatic keys it first).
  Element last_remembered_ = Element::none;
  Phase phase_ = Phase::idle;
  Element element_ = Element::none;
  Nanoseconds phase_end_ = 0;
  Nanoseconds space_length_ = 0;
  bool down_ = false;
};

}  // namespace beeplo::platform
