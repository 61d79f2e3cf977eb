// Waits to a deadline on the monotonic clock that are both precise and cheap.
//
// A sleeping thread wakes some tens of microseconds late, and how late
// varies. The waiter sleeps until a margin before the deadline and spins
// the rest; the margin follows what the waiter has seen of its own wake-up
// lateness (about the 90th percentile of the recent wake-ups), so the spin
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

class PreciseWaiter {
 public:
  // Returns at the deadline (CLOCK_MONOTONIC, ns) or, for a deadline in the
  // past, at once.
  void wait_until(std::int64_t deadline);
  // The current sleep margin, in nanoseconds.
  std::int64_t margin() const { return margin_; }

 private:
  void wake_up_seen(std::int64_t lateness);

  static constexpr std::size_t history_size = 64;
  std::array<std::int64_t, history_size> history_{};
  std::size_t seen_ = 0;
  std::int64_t margin_ = 100'000;
};

// Spins to the deadline without sleeping (for comparison in benchmarks).
void spin_until(std::int64_t deadline);

}  // namespace beeplo::platform
