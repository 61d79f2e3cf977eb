// Waits to a deadline on the monotonic clock that are both precise and cheap.
//
// A sleeping thread wakes some tens of microseconds late, and how late
// varies. The waiter sleeps until a margin before the deadline and spins
// the rest; the margin follows what the waiter has seen of its own wake-up
// lateness (about the 80th percentile of the recent wake-ups), so the spin
// is short when the system wakes threads promptly and grows only when it
// does not. The calling thread's timer slack is set to the minimum on its
// first wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace beeplo::platform {

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonic_ns();

// Sleeps until the time (CLOCK_MONOTONIC, ns), without the spin.
void sleep_until(std::int64_t time);

class PreciseWaiter {
 public:
  // Returns at the deadline (CLOCK_MONOTONIC, ns) or, for a deadline in the
  // past, at once.
  void wait_until(std::int64_t deadline) {
    wait_until(deadline, [] { return false; });
  }
  // The same, but a long wait sleeps in pieces and gives up (false) as soon
  // as stop() says so after one of them.
  template <typename Stop>
  bool wait_until(std::int64_t deadline, Stop stop) {
    for (;;) {
      const std::int64_t now = monotonic_ns();
      if (deadline - now <= piece + piece / 4) break;
      sleep_until(now + piece);
      if (stop()) return false;
    }
    finish(deadline);
    return true;
  }
  // The current sleep margin, in nanoseconds.
  std::int64_t margin() const { return margin_; }
  // A sleep of the caller's own that was to end at the margin before a
  // deadline ended this late (so a waiter that sleeps in poll learns too).
  void wake_up_seen(std::int64_t lateness);

 private:
  static constexpr std::int64_t piece = 20'000'000;
  // The last stretch: sleep to the margin, spin the rest.
  void finish(std::int64_t deadline);

  static constexpr std::size_t history_size = 64;
  std::array<std::int64_t, history_size> history_{};
  std::size_t seen_ = 0;
  std::int64_t margin_ = 100'000;
};

// Spins to the deadline without sleeping (for comparison in benchmarks).
void spin_until(std::int64_t deadline);

}  // namespace beeplo::platform
