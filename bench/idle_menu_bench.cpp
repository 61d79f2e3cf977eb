// CPU cost of the program waiting in its main menu.
//
// Starts beeplo in a pseudo-terminal (80 x 25, xterm-256color) in a
// temporary folder with valid settings, lets the main menu come up, then
// reads the scheduler's own counters of every thread of the process
// (/proc/PID/task/TID/schedstat: time on a CPU in nanoseconds, and how
// often the thread was run) over the measuring time while nobody types; ends
// it with SIGTERM. Several runs give the least, the median and the largest
// figure.
//
//   idle_menu_bench [--runs N] [--seconds S] [--program PATH]
//                   (default 5 runs of 60 s of the beeplo built beside it)
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

using beeplo::bench::process_counters;
using beeplo::bench::ThreadCounters;

double monotonic_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Reads and drops the program's output for a time.
void drain(int master, double seconds) {
  const double end = monotonic_seconds() + seconds;
  char buffer[4096];
  while (monotonic_seconds() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(master, &set);
    timeval timeout{0, 50'000};
    if (select(master + 1, &set, nullptr, nullptr, &timeout) > 0) {
      if (read(master, buffer, sizeof buffer) <= 0) return;
    }
  }
}

struct RunFigures {
  bool ok = false;
  double core_percent = 0;
  // Per thread: its name and how often a second it ran.
  std::vector<std::pair<std::string, double>> runs_per_second;
};

RunFigures measure(const std::string& program, double seconds) {
  RunFigures figures;
  char pattern[] = "/tmp/beeplo-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return figures;
  const std::filesystem::path dir = pattern;
  beeplo::bench::default_settings_write(dir, 400);  // no calibration at start
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return figures;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  drain(master, 2.0);  // start-up and the first drawing
  const auto before = process_counters(pid);
  const double wall_start = monotonic_seconds();
  drain(master, seconds);
  const auto after = process_counters(pid);
  const double wall = monotonic_seconds() - wall_start;
  kill(pid, SIGTERM);
  drain(master, 0.5);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  std::filesystem::remove_all(dir);

  unsigned long long cpu_ns = 0;
  for (const auto& [tid, counters] : after) {
    const auto was = before.find(tid);
    const ThreadCounters start = was != before.end() ? was->second : ThreadCounters{};
    cpu_ns += counters.cpu_ns - start.cpu_ns;
    std::string name = tid == pid ? "main" : counters.name;
    figures.runs_per_second.emplace_back(name,
                                         static_cast<double>(counters.runs - start.runs) / wall);
  }
  figures.ok = !after.empty();
  figures.core_percent = 100.0 * static_cast<double>(cpu_ns) / 1e9 / wall;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  double seconds = 60;
  std::string program = BEEPLO_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    if (option == "--program") program = argv[i + 1];
  }
  std::printf("idle main menu of %s, %d runs of %.0f s\n", program.c_str(), runs, seconds);
  std::vector<double> percents;
  for (int run = 1; run <= runs; ++run) {
    const RunFigures figures = measure(program, seconds);
    if (!figures.ok) {
      std::printf("run %d: the program could not be measured\n", run);
      return 1;
    }
    std::printf("run %d: %.3f %% of a core; runs a second:", run, figures.core_percent);
    for (const auto& [name, rate] : figures.runs_per_second) {
      std::printf(" %s %.1f", name.c_str(), rate);
    }
    std::printf("\n");
    std::fflush(stdout);
    percents.push_back(figures.core_percent);
  }
  std::sort(percents.begin(), percents.end());
  std::printf("idle main menu: min %.3f %%, median %.3f %%, max %.3f %% of a core\n",
              percents.front(), percents[percents.size() / 2], percents.back());
  return 0;
}
