#include "platform/linux/tick_source.h"

#include <pthread.h>

#include <chrono>

#include "platform/linux/precise_wait.h"

namespace beeplo::platform {

namespace {

// A tick thread that has fallen this far behind (a suspended machine)
// starts counting afresh instead of delivering the missed ticks in a burst.
constexpr std::int64_t ticks_to_catch_up = 5;

}  // namespace

TickSource::TickSource(Nanoseconds clock_start, std::function<void()> deliver_tick)
    : clock_start_(clock_start), deliver_tick_(std::move(deliver_tick)) {
  thread_ = std::thread([this] { thread_main(); });
}

TickSource::~TickSource() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stop_cv_.notify_all();
  thread_.join();
}

void TickSource::thread_main() {
  pthread_setname_np(pthread_self(), "tick");
  const auto now = [this] { return monotonic_ns() - clock_start_; };
  std::int64_t tick_number = 1;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const auto due = std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(clock_start_ + tick_time_ns(tick_number)));
    if (stop_cv_.wait_until(lock, due, [this] { return stop_; })) break;
    lock.unlock();
    deliver_tick_();
    lock.lock();
    ++tick_number;
    if (now() > tick_time_ns(tick_number + ticks_to_catch_up)) {
      while (tick_time_ns(tick_number) <= now()) ++tick_number;
    }
  }
}

}  // namespace beeplo::platform
