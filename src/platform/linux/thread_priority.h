// How a thread that keys or samples the key is scheduled against the
// other programs' load.
//
// Where the system grants it (RLIMIT_RTPRIO, as an audio group's limits
// file gives sound users, or the capability to raise priorities), the
// thread runs at real-time priority (SCHED_FIFO): no thread of the normal
// policy can keep it waiting. Elsewhere it keeps the normal policy but asks
// for the shortest slice (since Linux 6.12 an unprivileged thread may): the
// scheduler then lets the thread take its core from a busy one as soon as
// it wakes far more often than with the usual slice of some milliseconds.
// Older kernels refuse the slice, and the thread goes on as it was.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace beeplo::platform {

// The shortest slice the kernel grants a thread of the normal policy.
inline constexpr std::uint32_t short_slice_us = 100;

// How a thread is scheduled (its policy, real-time priority, nice value
// and asked-for slice).
struct ThreadSchedule {
  std::uint32_t policy = 0;  // SCHED_OTHER
  std::uint32_t priority = 0;
  std::int32_t nice = 0;
  std::uint64_t slice_ns = 0;  // 0: the usual
  // The real-time priority it runs at (0: none).
  int fifo() const;
  bool operator==(const ThreadSchedule&) const = default;
};

// The thread `tid`'s schedule now (0: the caller's thread), its slice taken
// for the usual one; nothing known (the default) where the system cannot
// say.
ThreadSchedule thread_schedule(pid_t tid);
// Sets it; false where the system refuses.
bool thread_schedule_set(pid_t tid, const ThreadSchedule& schedule);

// Makes the thread urgent: SCHED_FIFO at `priority`, or at what
// RLIMIT_RTPRIO allows where that is less (a thread at a real-time priority
// already keeps the higher one), else the short slice with its nice value.
// What it runs with afterwards.
ThreadSchedule thread_urgent(pid_t tid, int priority);

// The caller's thread id.
pid_t thread_id();

}  // namespace beeplo::platform
