#include "morse/own_keyer.h"

#include <algorithm>

#include "machine/key_line.h"
#include "machine/sounder.h"

namespace beeplo {

namespace {

constexpr std::uint8_t lines_dtr = platform::modem_control_dtr;
constexpr std::uint8_t lines_dtr_rts = platform::modem_control_dtr | platform::modem_control_rts;

// A wait shorter than this goes to the clock; a longer one waits for the
// next interrupt (a key, the timer tick) and looks again.
constexpr platform::Nanoseconds precise_span = 15'000'000;
// While keying, the loop looks at the keys at least this often.
constexpr platform::Nanoseconds keying_poll = 10'000'000;

}  // namespace

void OwnKeyer::send(const std::vector<platform::SignalMark>& marks, platform::Nanoseconds start) {
  if (!edges_.empty()) start = std::max(start, edges_.back().time);
  for (const platform::SignalMark& mark : marks) {
    if (mark.up <= mark.down) continue;
    edges_.push_back({start + mark.down, true});
    edges_.push_back({start + mark.up, false});
  }
}

void OwnKeyer::key(bool down) {
  down_ = down;
  if (down) {
    tone_on();
    lines_set(lines_dtr_rts);
  } else {
    tone_off();
    lines_set(lines_dtr);
  }
}

void OwnKeyer::run(platform::Nanoseconds now) {
  while (!edges_.empty() && edges_.front().time <= now) {
    key(edges_.front().down);
    edges_.pop_front();
  }
}

std::optional<platform::Nanoseconds> OwnKeyer::next_edge() const {
  if (edges_.empty()) return std::nullopt;
  return edges_.front().time;
}

void OwnKeyer::stop() {
  edges_.clear();
  if (down_) key(false);
}

void trainer_wait(std::optional<platform::Nanoseconds> precise,
                  std::optional<platform::Nanoseconds> loose, bool hand_key) {
  platform::Machine& m = platform::machine();
  const platform::Nanoseconds now = m.now();
  if (precise) {
    m.wait_until(std::min(*precise, now + keying_poll));
    return;
  }
  if (hand_key) {
    std::optional<platform::Nanoseconds> until;
    if (loose) until = std::max(*loose, now + 1'000'000);
    m.key_line_wait(port_in_use(), modem_status_read(), until);
    return;
  }
  if (loose && *loose - now <= precise_span) {
    // Always some way on, so that a loop whose next moment has come does
    // not turn on the spot.
    m.wait_until(std::max(*loose, now + 1'000'000));
    return;
  }
  m.idle_wait();
}

}  // namespace beeplo
