// Keying in real time for the end-to-end tests: a key timeline's edges
// handed on at their times on the monotonic clock (to a fifo key line, a
// mouse report), each edge at its own absolute time, so that a late wake
// makes one edge late and the rest stay in time.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <functional>

#include "testkit/key_timeline.h"
#include "testkit/real_time.h"

namespace beeplo::e2e {

// While it lives, the calling thread runs at a real-time priority
// (SCHED_FIFO) where the system grants one (to root, or within
// RLIMIT_RTPRIO), so that the test keys on time like a hand whatever else
// keeps the machine busy, as the program takes the edges on its own
// real-time threads. Its priority is below the program's, so the test's
// keying never delays the program. Where none is granted the thread keys
// at the priority it had.
class KeyingOnTime {
 public:
  KeyingOnTime() {
    if (pthread_getschedparam(pthread_self(), &policy_, &param_) != 0) return;
    sched_param realtime{};
    realtime.sched_priority = 5;
    raised_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
  }
  ~KeyingOnTime() {
    if (raised_) pthread_setschedparam(pthread_self(), policy_, &param_);
  }
  KeyingOnTime(const KeyingOnTime&) = delete;
  KeyingOnTime& operator=(const KeyingOnTime&) = delete;

 private:
  int policy_ = SCHED_OTHER;
  sched_param param_{};
  bool raised_ = false;
};

// Hands each edge of the timeline (its times from now) to `set`.
inline void key_in_real_time(const testkit::KeyTimeline& timeline,
                             const std::function<void(bool down)>& set) {
  const KeyingOnTime on_time;
  const std::int64_t start = testkit::monotonic_ns();
  for (const testkit::KeyEdge& e : timeline.edges) {
    testkit::sleep_until_ns(start + e.time);
    set(e.down);
  }
}

}  // namespace beeplo::e2e
