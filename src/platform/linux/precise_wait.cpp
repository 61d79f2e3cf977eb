/*
 * Waits until a monotonic-clock deadline by sleeping most of the way and spinning the rest. The
 * lateness of the sleep before the spin goes into a ring of samples, from which the margin for
 * later waits is worked out.
 */
#include "platform/linux/precise_wait.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace beeplo::platform {

namespace {

constexpr std::int64_t smallest_margin = 10'000;
constexpr std::int64_t largest_margin = 500'000;
// Added to the observed lateness, for the wake-ups a little later than usual.
constexpr std::int64_t margin_reserve = 5'000;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

void timer_slack_minimise() {
  thread_local bool done = false;
  if (done) return;
  done = true;
  // The slack belongs to the thread, hence the thread_local flag; it is 1 ns because 0 would
  // restore the default.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace

void sleep_until(std::int64_t time) {
  timespec at{};
  at.tv_sec = time / 1'000'000'000;
  at.tv_nsec = time % 1'000'000'000;
  // The time is absolute, so sleeping again after a signal does not lengthen the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

std::int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void spin_until(std::int64_t deadline) {
  while (monotonic_ns() < deadline) cpu_relax();
}

void PreciseWaiter::finish(std::int64_t deadline) {
  timer_slack_minimise();
  if (deadline - monotonic_ns() > margin_) {
    const std::int64_t wake = deadline - margin_;
    sleep_until(wake);
    wake_up_seen(monotonic_ns() - wake);
  }
  spin_until(deadline);
}

void PreciseWaiter::wake_up_seen(std::int64_t lateness) {
  history_[seen_ % history_size] = std::max<std::int64_t>(lateness, 0);
  ++seen_;
  if (seen_ % 16 != 0) return;
  const std::size_t count = std::min(seen_, history_size);
  std::array<std::int64_t, history_size> sorted = history_;
  // With 16 samples this is index 12, with the full 64 index 51; a lateness of 60,000 ns there
  // gives a margin of 65,000.
  const auto high = sorted.begin() + static_cast<std::ptrdiff_t>(count * 8 / 10);
  std::nth_element(sorted.begin(), high, sorted.begin() + static_cast<std::ptrdiff_t>(count));
  margin_ = std::clamp(*high + margin_reserve, smallest_margin, largest_margin);
}

}  // namespace beeplo::platform
