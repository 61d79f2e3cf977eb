/*
 * Reads the monotonic clock as whole nanoseconds or seconds, and sleeps to an absolute reading of
 * it.
 */
#include "testkit/real_time.h"

#include <time.h>

namespace beeplo::testkit {

std::int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double monotonic_seconds() { return static_cast<double>(monotonic_ns()) / 1e9; }

void sleep_until_ns(std::int64_t when) {
  const timespec t{static_cast<time_t>(when / 1'000'000'000),
                   static_cast<long>(when % 1'000'000'000)};
  // A nonzero result, such as an interrupting signal, repeats the same call; the absolute deadline
  // needs no remainder.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

}  // namespace beeplo::testkit
