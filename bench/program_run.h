// What the benchmarks that start the built program share: a settings file
// that spares the clock calibration, the program's output read and dropped
// for a while, and the scheduler's counters of every thread of a process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace beeplo::bench {

// BEEPLO.INI in `dir`: the default settings with the loop speed given, so
// the program starts without calibrating its clock.
void default_settings_write(const std::filesystem::path& dir, std::uint16_t loop_speed);

// Reads and drops what the program writes to the pseudo-terminal's master
// for `seconds` (less when the program's side closes).
void output_drain(int master, double seconds);

struct ThreadCounters {
  std::string name;
  unsigned long long cpu_ns = 0;  // time spent on a CPU
  unsigned long long runs = 0;    // times it was put on a CPU
};

// In a child before it starts the program: the program runs as a user
// without real-time priority, with no RLIMIT_RTPRIO and (when the bench
// runs as root) without the capability to raise priorities, as the
// program's children do too. False where that could not be done.
bool priority_give_up();

// In a child before it starts the program, after priority_give_up: the
// kernel refuses the program a slice of its own too (sched_setattr fails),
// as kernels before 6.12 do, so the program runs with the usual one.
bool slice_refuse();

// How the program was scheduled while it keyed or sampled, from its trace
// file: its first priority line ("fifo 20", "slice 100us"), or "usual".
std::string priority_of(const std::filesystem::path& trace);

// Every thread of the process, by thread id, from
// /proc/PID/task/TID/schedstat and comm.
std::map<int, ThreadCounters> process_counters(pid_t pid);

}  // namespace beeplo::bench
