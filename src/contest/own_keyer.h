// The operator's own sending in the contest trainer: a text keyed on the
// speaker and on RTS of the port in use, as the program's sender keys
// (tone and RTS on for every element, the tone switched before the lines),
// but at exact times and any speed, while the trainer's loop goes on
// reading keys and playing the stations.
//
// The stretches come from the model's own timing (keying_of), so a text
// ends where the model says; the loop applies each edge when it falls due
// (trainer_wait waits for it to the clock).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "contest/station.h"
#include "platform/keyed_signal.h"
#include "platform/machine.h"

namespace beeplo {

// The key-down stretches of a text at a unit length, from its start.
std::vector<platform::SignalMark> marks_of(std::string_view text, std::int64_t unit_ns);

// A station's transmission as a signal scheduled ahead: its stretches at
// its speed, the sidetone's pitch plus its offset, its level and path.
platform::KeyedSignal keyed_signal_of(const contest::Transmission& transmission);

class OwnKeyer {
 public:
  // Keys the stretches from `start` on (or after what is still to key).
  void send(const std::vector<platform::SignalMark>& marks, platform::Nanoseconds start);
  // Applies every edge due by `now`.
  void run(platform::Nanoseconds now);
  // The next edge's time, while there is one.
  std::optional<platform::Nanoseconds> next_edge() const;
  bool busy() const { return !edges_.empty(); }
  // Tone and RTS off at once; what was still to key is dropped.
  void stop();

 private:
  struct Edge {
    platform::Nanoseconds time;
    bool down;
  };
  void key(bool down);

  std::deque<Edge> edges_;
  bool down_ = false;
};

// Waits in a trainer's loop: to `precise` exactly when it is near (an edge
// of the own keying), otherwise until the next interrupt, but never past
// `loose` by more than a moment (the stations' next decision, the clock
// on the screen).
void trainer_wait(std::optional<platform::Nanoseconds> precise,
                  std::optional<platform::Nanoseconds> loose);

}  // namespace beeplo
