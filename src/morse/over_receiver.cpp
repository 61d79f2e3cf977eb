#include "morse/over_receiver.h"

#include <algorithm>
#include <cmath>

#include "machine/key_line.h"
#include "machine/loop_timing.h"
#include "morse/morse_state.h"
#include "morse/receiver.h"
#include "screen/output_pane.h"
#include "screen/toolkit_state.h"
#include "settings/settings.h"
#include "text/text.h"

namespace beeplo {

namespace {

constexpr std::uint8_t pending_escape = 27;
constexpr std::uint8_t pending_f1 = 187;
// The receiver's word end: a gap of more than 6 units.
constexpr int word_end_units = 6;
// The receiver starts receiving at once: the key is down when it is called.
constexpr std::uint16_t first_wait_factor = 1;
// The most key samples a late start counts into the first mark (about 5 s
// at the usual sample): a key down longer than that before the trainer
// looked was held, not keyed, and its mark starts when the receiver does.
constexpr std::int64_t down_before_samples_most = 2000;

double key_sample_ns() {
  return loop_step_ns(LoopStep::key_sample) * std::max<int>(settings.loop_speed, 1);
}

}  // namespace

double key_sample_ms() { return key_sample_ns() / 1e6; }

std::uint16_t receive_unit_of_wpm(int wpm) {
  const auto unit_ns = static_cast<double>(text::unit_ns_at_wpm(wpm));
  const auto samples = static_cast<long>(std::lround(unit_ns / key_sample_ns()));
  return static_cast<std::uint16_t>(std::clamp<long>(samples, 8, 100));
}

OverReceiver::OverReceiver(int wpm, int pause_units)
    : pause_units_(pause_units),
      looked_until_(platform::machine().now()),
      fixed_unit_(settings.receive_fixed_unit),
      unit_(settings.receive_unit),
      idle_limit_(settings.receive_idle_limit),
      idle_factor_(morse.receive_idle_factor) {
  settings.receive_fixed_unit = 0;
  settings.receive_unit = receive_unit_of_wpm(wpm);
  morse.receive_idle_factor = static_cast<std::uint16_t>(std::max(pause_units - word_end_units, 1));
  settings.receive_idle_limit =
      static_cast<std::uint16_t>(morse.receive_idle_factor * settings.receive_unit);
  morse.received_text.reserve(256);
  morse.received_units.reserve(64);
  morse.received_elements.reserve(1024);
  morse.received_marks.reserve(1024);
}

OverReceiver::~OverReceiver() {
  morse.receive_keep = 0;
  morse.receive_idle_factor = idle_factor_;
  if (fixed_unit_ != 0) {
    settings.receive_fixed_unit = fixed_unit_;
    settings.receive_unit = unit_;
    settings.receive_idle_limit = idle_limit_;
  } else {
    settings.receive_idle_limit = static_cast<std::uint16_t>(idle_factor_ * settings.receive_unit);
  }
}

bool OverReceiver::key_down() { return key_line_down(modem_status_read()); }

platform::Nanoseconds OverReceiver::unit_ns() const {
  return static_cast<platform::Nanoseconds>(settings.receive_unit * key_sample_ns());
}

std::optional<KeyedOver> OverReceiver::poll() {
  stop_key_ = 0;
  if (!key_down()) return std::nullopt;
  platform::Machine& m = platform::machine();
  KeyedOver over;
  over.start = m.now();
  // Come to the key late (the trainer was busy, reading the over before):
  // the over began at the key line's edges, and the key's samples since
  // the last one count into the mark the receiver takes.
  const std::optional<Missed> missed_before = missed(over.start);
  if (missed_before) {
    over.start = missed_before->start;
    over.marks = missed_before->marks;
    morse.receive_down_before = missed_before->down_samples;
  }
  morse.received_text.clear();
  morse.received_units.clear();
  morse.received_elements.clear();
  morse.received_marks.clear();
  morse.receive_keep = 1;
  morse.receive_key_hook = key_hook_;
  receive_run(first_wait_factor, 1);
  morse.receive_key_hook = nullptr;
  morse.receive_keep = 0;
  if (morse.pending_key == pending_escape || morse.pending_key == pending_f1) {
    stop_key_ = morse.pending_key;
  }
  over.end = m.now();
  over.text = std::string(text::trimmed(morse.received_text));
  const double sample_ms = key_sample_ns() / 1e6;
  for (const std::uint16_t unit : morse.received_units)
    over.word_units_ms.push_back(unit * sample_ms);
  for (const MorseState::ReceivedElement& e : morse.received_elements) {
    over.elements.push_back({e.length * sample_ms, e.dash});
  }
  for (const MorseState::ReceivedMark& mark : morse.received_marks) {
    over.marks.push_back({mark.down * sample_ms, mark.up * sample_ms});
  }
  morse.received_text.clear();
  morse.received_units.clear();
  morse.received_elements.clear();
  morse.received_marks.clear();
  // The receiver measured the marks up to the last key-up before it
  // ended: a key-down after it is the next over's, even where the receiver
  // ended with the key going down (a busy machine runs it late).
  looked_until_ = over.end;
  const std::vector<platform::Machine::KeyLineEdge> edges = m.key_line_edges(port_in_use());
  for (auto edge = edges.rbegin(); edge != edges.rend(); ++edge) {
    if (edge->time <= over.end && !edge->down) {
      looked_until_ = edge->time;
      break;
    }
  }
  if (over.text.empty()) return std::nullopt;
  return over;
}

std::optional<OverReceiver::Missed> OverReceiver::missed(platform::Nanoseconds now) const {
  using platform::Nanoseconds;
  const std::vector<platform::Machine::KeyLineEdge> edges =
      platform::machine().key_line_edges(port_in_use());
  // The key is down now: its last edge took it down.
  std::size_t last = edges.size();
  while (last > 0 && edges[last - 1].time > now) --last;
  if (last == 0 || !edges[last - 1].down) return std::nullopt;
  const Nanoseconds down = edges[last - 1].time;
  const auto down_samples =
      static_cast<std::int64_t>(static_cast<double>(now - down) / key_sample_ns());
  if (down_samples > down_before_samples_most) return std::nullopt;
  Missed missed;
  missed.start = down;
  missed.down_samples = static_cast<std::uint16_t>(down_samples);
  // Before it, the whole marks keyed since the trainer last looked, each
  // within an over's pause of the next.
  const double pause_ns = pause_units_ * static_cast<double>(unit_ns());
  Nanoseconds next_down = down;
  for (std::size_t k = last - 1; k >= 2; k -= 2) {
    const platform::Machine::KeyLineEdge& mark_up = edges[k - 1];
    const platform::Machine::KeyLineEdge& mark_down = edges[k - 2];
    if (mark_up.down || !mark_down.down || mark_down.time <= looked_until_) break;
    if (static_cast<double>(next_down - mark_up.time) > pause_ns) break;
    missed.marks.insert(missed.marks.begin(),
                        KeyMark{static_cast<double>(mark_up.time - mark_down.time) / 1e6,
                                static_cast<double>(next_down - mark_up.time) / 1e6});
    missed.start = mark_down.time;
    next_down = mark_down.time;
  }
  return missed;
}

OverReading read_whole(KeyedOver& over, const OverLexicon& lexicon) {
  OverReading reading = read_over(over.marks, lexicon);
  over.live_text = over.text;
  if (!reading.text.empty()) over.text = reading.text;
  // Both in the trace, so that the two can be compared.
  platform::Machine& m = platform::machine();
  m.trace_note("over live " + over.live_text);
  m.trace_note("over read " + over.text);
  // The echo's pane, from its start: the reading written over it.
  const OutputPane pane = toolkit.output_pane;
  if (pane.width == 0) return reading;
  const int left = pane.origin % 80;
  const int top = pane.origin / 80;
  pane_open(left, top, left + pane.width - 1, top + pane.last_row, pane.attribute, pane.cursor_flag,
            pane.wrap_flag);
  for (const char c : over.text) pane_put(static_cast<std::uint8_t>(c));
  return reading;
}

void over_join(KeyedOver& over, const KeyedOver& next) {
  const auto join_text = [](std::string& a, const std::string& b) {
    if (!a.empty() && !b.empty()) a += ' ';
    a += b;
  };
  join_text(over.text, next.text);
  join_text(over.live_text, next.live_text);
  if (!over.marks.empty()) {
    // The last key-up was measured to where the over ended; the operator
    // keyed on later still.
    over.marks.back().up += static_cast<double>(next.start - over.end) / 1e6;
  }
  over.marks.insert(over.marks.end(), next.marks.begin(), next.marks.end());
  over.word_units_ms.insert(over.word_units_ms.end(), next.word_units_ms.begin(),
                            next.word_units_ms.end());
  over.elements.insert(over.elements.end(), next.elements.begin(), next.elements.end());
  over.end = next.end;
}

}  // namespace beeplo
