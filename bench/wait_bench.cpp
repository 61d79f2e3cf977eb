// Timing benchmark of the Linux machine's waits to a deadline.
//
// For waits spaced 1.1 ms (a loop_unit), 2.4 ms (a key sample) and 46 ms (a
// Morse unit at 26 wpm), chained to their deadlines as the program's busy
// loops are, it measures how late each wait returns (p50, p99, max) and the
// CPU time the waiting thread used, for the method the machine uses (sleep
// to a learnt margin before the deadline, then spin) and for a pure spin.
//
//   wait_bench [seconds per run]     (default 3)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/precise_wait.h"

namespace {

using beeplo::platform::monotonic_ns;

std::int64_t thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Result {
  std::size_t waits;
  double p50_us;
  double p99_us;
  double max_us;
  double cpu_percent;
};

template <typename Wait>
Result measure(std::int64_t spacing, double seconds, Wait wait) {
  const auto count =
      static_cast<std::size_t>(std::max(50.0, seconds * 1e9 / static_cast<double>(spacing)));
  std::vector<std::int64_t> lateness;
  lateness.reserve(count);
  const std::int64_t cpu_start = thread_cpu_ns();
  const std::int64_t wall_start = monotonic_ns();
  std::int64_t deadline = wall_start;
  for (std::size_t i = 0; i < count; ++i) {
    deadline += spacing;
    wait(deadline);
    lateness.push_back(monotonic_ns() - deadline);
  }
  const double wall = static_cast<double>(monotonic_ns() - wall_start);
  const double cpu = static_cast<double>(thread_cpu_ns() - cpu_start);
  std::sort(lateness.begin(), lateness.end());
  auto at = [&](double q) {
    return static_cast<double>(
               lateness[static_cast<std::size_t>(q * static_cast<double>(count - 1))]) /
           1e3;
  };
  return {count, at(0.50), at(0.99), static_cast<double>(lateness.back()) / 1e3,
          100.0 * cpu / wall};
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  std::printf("%-9s %-22s %6s %9s %9s %9s %8s\n", "spacing", "method", "waits", "p50 us", "p99 us",
              "max us", "CPU %");
  for (const std::int64_t spacing : {1'100'000LL, 2'400'000LL, 46'000'000LL}) {
    beeplo::platform::PreciseWaiter waiter;
    const Result chosen =
        measure(spacing, seconds, [&waiter](std::int64_t d) { waiter.wait_until(d); });
    const Result spin = measure(spacing, seconds, beeplo::platform::spin_until);
    const std::string label = std::to_string(spacing / 1000) + " us";
    std::printf("%-9s %-22s %6zu %9.1f %9.1f %9.1f %8.2f\n", label.c_str(), "sleep + learnt spin",
                chosen.waits, chosen.p50_us, chosen.p99_us, chosen.max_us, chosen.cpu_percent);
    std::printf("%-9s %-22s %6zu %9.1f %9.1f %9.1f %8.2f\n", "", "pure spin", spin.waits,
                spin.p50_us, spin.p99_us, spin.max_us, spin.cpu_percent);
    std::printf("%-9s (margin learnt: %.1f us)\n", "", static_cast<double>(waiter.margin()) / 1e3);
  }
  return 0;
}
