/*
 * Prepares and observes a program run for the benchmarks. Two functions work from outside the run,
 * one writing its settings record beforehand and one draining its terminal while it runs. Two
 * others restrict the calling process itself, so they belong in the child between fork and exec,
 * where their limits carry over into the program started. The last two read results back as text,
 * from the trace file and from /proc.
 */
#include "program_run.h"

#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "testkit/real_time.h"

namespace beeplo::bench {

// The speed is split by hand so that the file's byte order doesn't depend on the host: 380 is
// 0x017C and is written as 124, then 1.
void default_settings_write(const std::filesystem::path& dir, std::uint16_t loop_speed) {
  // The record's 39 bytes: the loop speed (little-endian), then the defaults.
  const unsigned char image[39] = {static_cast<unsigned char>(loop_speed & 0xFF),
                                   static_cast<unsigned char>(loop_speed >> 8),
                                   11,
                                   0,
                                   1,
                                   0,
                                   17,
                                   0,
                                   225,
                                   0,
                                   5,
                                   0,
                                   5,
                                   0,
                                   1,
                                   0,
                                   1,
                                   0,
                                   1,
                                   0,
                                   5,
                                   0,
                                   1,
                                   0,
                                   15,
                                   0,
                                   0,
                                   0,
                                   0,
                                   1,
                                   0,
                                   40,
                                   28,
                                   40,
                                   28,
                                   0,
                                   41,
                                   3,
                                   1};
  std::ofstream out(dir / "BEEPLO.INI", std::ios::binary);
  out.write(reinterpret_cast<const char*>(image), sizeof image);
}

void output_drain(int master, double seconds) {
  const std::int64_t end = testkit::monotonic_ns() + static_cast<std::int64_t>(seconds * 1e9);
  char buffer[4096];
  while (testkit::monotonic_ns() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(master, &set);
    // Rebuilt on each pass because Linux's select changes the timeout it is given. The 20 ms cap
    // lets the loop look at the clock again when the program is silent.
    timeval timeout{0, 20'000};
    if (select(master + 1, &set, nullptr, nullptr, &timeout) > 0) {
      if (read(master, buffer, sizeof buffer) <= 0) return;
    }
  }
}

bool priority_give_up() {
  // Zeroes the hard limit with the soft one, since an unprivileged process could raise the soft
  // limit back up to the hard one.
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_RTPRIO, &none) != 0) return false;
  return prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0) == 0 || errno == EINVAL;
}

bool slice_refuse() {
#if defined(__x86_64__)
  constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  // Jump offsets count the instructions to skip. A matching arch skips the first ALLOW and goes on
  // to load the call number; a foreign arch is allowed at once, as its numbers mean other calls.
  // Any number but sched_setattr skips the ERRNO return, whose low bits carry EPERM.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_sched_setattr, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // Without CAP_SYS_ADMIN the kernel accepts a filter only after no_new_privs is set, so this
  // order matters. Both settings survive exec.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

std::string priority_of(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // The match is 10 characters long, hence the offset below. "slice us 100" loses its
    // 9-character prefix and becomes "slice 100us".
    const auto at = line.find(" priority ");
    if (at == std::string::npos) continue;
    const std::string what = line.substr(at + 10);
    if (what.rfind("fifo ", 0) == 0) return what;
    if (what.rfind("slice us ", 0) == 0) return "slice " + what.substr(9) + "us";
    return what;
  }
  return "usual";
}

std::map<int, ThreadCounters> process_counters(pid_t pid) {
  std::map<int, ThreadCounters> threads;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    ThreadCounters counters;
    unsigned long long waiting_ns = 0;
    std::ifstream schedstat(task.path() / "schedstat");
    // The waiting time is read only to reach the third field. A thread that ended since the
    // listing fails here and is left out.
    if (!(schedstat >> counters.cpu_ns >> waiting_ns >> counters.runs)) continue;
    std::ifstream(task.path() / "comm") >> counters.name;
    threads[std::atoi(task.path().filename().c_str())] = counters;
  }
  return threads;
}

}  // namespace beeplo::bench
