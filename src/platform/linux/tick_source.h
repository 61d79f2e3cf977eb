// The tick source: the thread that delivers the timer tick every
// 65536/1193182 s, on absolute deadlines (tick_time_ns), so that ticks never
// drift. After a long suspension it counts afresh instead of delivering
// the missed ticks in a burst.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/machine.h"

namespace beeplo::platform {

class TickSource {
 public:
  // Starts the tick thread. `clock_start` is the machine's time 0 on the
  // monotonic clock; `deliver_tick` is called on the tick thread.
  TickSource(Nanoseconds clock_start, std::function<void()> deliver_tick);
  ~TickSource();
  TickSource(const TickSource&) = delete;
  TickSource& operator=(const TickSource&) = delete;

 private:
  void thread_main();

  const Nanoseconds clock_start_;
  const std::function<void()> deliver_tick_;
  std::mutex mutex_;
  std::condition_variable stop_cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace beeplo::platform
