#include "platform/linux/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace beeplo::platform {

namespace {

// The kernel's sched_attr (sched_setattr(2)); glibc has no wrapper for it.
struct SchedAttr {
  std::uint32_t size = sizeof(SchedAttr);
  std::uint32_t policy = SCHED_OTHER;
  std::uint64_t flags = 0;
  std::int32_t nice = 0;
  std::uint32_t priority = 0;
  // Of the normal policy (since 6.12): the slice the thread asks for, 0 the
  // usual one.
  std::uint64_t runtime = 0;
  std::uint64_t deadline = 0;
  std::uint64_t period = 0;
};

pid_t id_of(pid_t tid) { return tid == 0 ? thread_id() : tid; }

}  // namespace

int ThreadSchedule::fifo() const {
  return policy == SCHED_FIFO || policy == SCHED_RR ? static_cast<int>(priority) : 0;
}

pid_t thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

ThreadSchedule thread_schedule(pid_t tid) {
  SchedAttr attr;
  if (syscall(SYS_sched_getattr, id_of(tid), &attr, sizeof attr, 0U) != 0) return {};
  // The kernel tells a normal thread's slice in effect, asked for or not:
  // it is taken for the usual one.
  return {attr.policy, attr.priority, attr.nice, 0};
}

bool thread_schedule_set(pid_t tid, const ThreadSchedule& schedule) {
  SchedAttr attr;
  attr.policy = schedule.policy;
  attr.priority = schedule.priority;
  attr.nice = schedule.nice;
  attr.runtime = schedule.slice_ns;
  return syscall(SYS_sched_setattr, id_of(tid), &attr, 0U) == 0;
}

ThreadSchedule thread_urgent(pid_t tid, int priority) {
  tid = id_of(tid);
  const ThreadSchedule was = thread_schedule(tid);
  int asked = std::min(priority, sched_get_priority_max(SCHED_FIFO));
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur >= 1) {
    asked = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(asked)));
  }
  if (was.fifo() >= asked) return was;
  ThreadSchedule fifo{SCHED_FIFO, static_cast<std::uint32_t>(asked), 0, 0};
  if (thread_schedule_set(tid, fifo)) return fifo;
  if (was.fifo() > 0) return was;
  ThreadSchedule slice{SCHED_OTHER, 0, was.nice, std::uint64_t{short_slice_us} * 1000};
  if (thread_schedule_set(tid, slice)) return slice;
  return was;
}

}  // namespace beeplo::platform
