#include "platform/linux/thread_priority.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace beeplo::platform {
namespace {

// Runs `body` in a child process, without the capability to raise
// priorities when `privileged` is false (the tests run as root); its exit
// status (99: the capability could not be dropped).
int in_child(bool privileged, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!privileged) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2]{};
      if (::syscall(SYS_capget, &header, data) != 0) ::_exit(99);
      data[0].effective &= ~(1u << CAP_SYS_NICE);
      if (::syscall(SYS_capset, &header, data) != 0) ::_exit(99);
    }
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool may_raise_priorities() {
  rlimit limit{};
  return ::getrlimit(RLIMIT_RTPRIO, &limit) == 0 &&
         (limit.rlim_cur > 0 || in_child(true, [] {
                                  const sched_param p{1};
                                  return sched_setscheduler(0, SCHED_FIFO, &p) == 0 ? 0 : 1;
                                }) == 0);
}

// Without real-time priority the thread gets the short slice and keeps its
// nice value (a niced thread may not lower it, so a slice asked with nice 0
// would be refused), and goes back to what it had.
TEST(ThreadPriority, WithoutRealTimePriorityTheThreadAsksForTheShortSliceKeepingItsNice) {
  const int status = in_child(false, [] {
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_RTPRIO, &none) != 0) return 98;
    const ThreadSchedule usual = thread_schedule(0);
    ThreadSchedule sliced = usual;
    sliced.slice_ns = 200'000;
    if (!thread_schedule_set(0, sliced)) return 97;  // a kernel without asked-for slices
    if (!thread_schedule_set(0, usual)) return 98;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id()), 5) != 0) return 98;
    const ThreadSchedule was = thread_schedule(0);
    if (was.nice != 5) return 10;
    const ThreadSchedule urgent = thread_urgent(0, 20);
    if (urgent.fifo() != 0) return 11;
    if (urgent.slice_ns != short_slice_us * 1000ULL || urgent.nice != 5) return 12;
    const ThreadSchedule now = thread_schedule(0);
    if (now.policy != SCHED_OTHER || now.nice != 5) return 13;
    if (!thread_schedule_set(0, was) || thread_schedule(0) != was) return 14;
    return 0;
  });
  if (status == 97) GTEST_SKIP() << "the kernel grants no slice of the normal policy";
  EXPECT_EQ(status, 0) << "10: nice not read, 11: real-time priority granted, 12: no short slice "
                          "with the nice kept, 13: not in effect, 14: not given back, 98/99: "
                          "set-up";
}

// Where the system grants it, the thread runs at real-time priority; one
// that runs higher already keeps its own.
TEST(ThreadPriority, WhereTheSystemGrantsItTheThreadRunsAtRealTimePriority) {
  if (!may_raise_priorities()) GTEST_SKIP() << "no real-time priority here";
  struct Case {
    int before;  // 0: the normal policy
    int asked;
    int after;
  };
  for (const Case c : {Case{0, 20, 20}, Case{5, 20, 20}, Case{30, 20, 30}}) {
    const int status = in_child(true, [c] {
      if (c.before > 0) {
        const sched_param p{c.before};
        if (sched_setscheduler(0, SCHED_FIFO, &p) != 0) return 98;
      }
      const ThreadSchedule was = thread_schedule(0);
      const ThreadSchedule urgent = thread_urgent(0, c.asked);
      if (urgent.fifo() != c.after || thread_schedule(0).fifo() != c.after) return 10;
      if (!thread_schedule_set(0, was) || thread_schedule(0).fifo() != c.before) return 11;
      return 0;
    });
    EXPECT_EQ(status, 0) << "from " << c.before << ": 10 not at " << c.after
                         << ", 11: not given back";
  }
}

}  // namespace
}  // namespace beeplo::platform
