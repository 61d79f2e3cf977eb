// The operator's own sending in the interactive trainers: texts keyed on
// the speaker and on RTS of the port in use, as the sender keys (tone and
// RTS on for every element, the tone switched before the lines), but at
// exact times and any speed, while the trainer's loop goes on reading keys
// and playing the other stations.
//
// The stretches come from the PARIS keying (keying.h), so a text ends where
// the trainer's model says; the loop applies each edge when it falls due
// and trainer_wait waits for it to the clock.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "platform/keyed_signal.h"
#include "platform/machine.h"

namespace beeplo {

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

// Waits in an interactive trainer's loop: to `precise` (an edge of the own
// keying) on the clock, looking at the keys at least every 10 ms; else to
// `loose` (the stations' next decision, the clock on the screen) when it is
// within 15 ms; else until the next interrupt (a key, the timer tick). With
// the hand key open (`hand_key`), a wait that is not to `precise` also ends
// at the key line's edge, so the loop sees the key go down at once and
// sleeps while it stays up.
void trainer_wait(std::optional<platform::Nanoseconds> precise,
                  std::optional<platform::Nanoseconds> loose, bool hand_key = false);

}  // namespace beeplo
