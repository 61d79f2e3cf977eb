// Keying in real time for the end-to-end tests: a key timeline's edges
// handed on at their times on the monotonic clock (to a fifo key line, a
// mouse report), each edge at its own absolute time, so that a late wake
// makes one edge late and the rest stay in time.
#pragma once

#include <cstdint>
#include <functional>

#include "testkit/key_timeline.h"
#include "testkit/real_time.h"

namespace beeplo::e2e {

// Hands each edge of the timeline (its times from now) to `set`.
inline void key_in_real_time(const testkit::KeyTimeline& timeline,
                             const std::function<void(bool down)>& set) {
  const std::int64_t start = testkit::monotonic_ns();
  for (const testkit::KeyEdge& e : timeline.edges) {
    testkit::sleep_until_ns(start + e.time);
    set(e.down);
  }
}

}  // namespace beeplo::e2e
