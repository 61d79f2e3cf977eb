// CPU cost of the program waiting: in its main menu, and at the key with
// nobody keying.
//
// Starts beeplo in a pseudo-terminal (80 x 25, xterm-256color) in a
// temporary folder with valid settings, takes it to a scene, then reads the
// scheduler's own counters of every thread of the process
// (/proc/PID/task/TID/schedstat: time on a CPU in nanoseconds, and how
// often the thread was run) over the measuring time while nobody types; ends
// it with SIGTERM. The scenes take turns within each round, so each is
// measured beside the idle menu of the same minutes (this machine's cost of
// a wake-up varies from hour to hour); the least, the median and the
// largest figure of each, and its median against the menu's.
//
//   idle_menu_bench [--runs N] [--seconds S] [--program PATH] [--scenes a,b]
//                   (default 5 rounds of 60 s of every scene, of the beeplo
//                   built beside it)
//
// Scenes: menu (the main menu, no sound), menu-files (the same with --trace
// and --audio wav:), receive (the receive practice open on the fifo key),
// qso (the QSO trainer waiting for a keyed answer on the fifo key, after
// the station's CQ).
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

struct Scene {
  std::string name;
  std::vector<std::string> options;
  // Typed one by one, a second apart, once the main menu is up.
  std::string keys;
  // Then left alone this long before the measuring starts.
  double settle_seconds = 0;
};

const std::vector<Scene> all_scenes = {
    {"menu", {"--audio", "none"}, "", 0},
    {"menu-files", {"--audio", "wav:side.wav", "--trace", "trace"}, "", 0},
    {"receive", {"--audio", "none", "--com1", "fifo:key"}, "cr", 1},
    // Past the station's CQ (at 30 wpm) before it waits for the answer.
    {"qso", {"--audio", "none", "--com1", "fifo:key"}, "qs", 15},
};

RunFigures measure(const std::string& program, const Scene& scene, double seconds) {
  RunFigures figures;
  char pattern[] = "/tmp/beeplo-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return figures;
  const std::filesystem::path dir = pattern;
  beeplo::bench::default_settings_write(dir, 400);  // no calibration at start
  std::ofstream(dir / "TRAINERS.INI")
      << "version = 1\n[qso]\ncall = W1AW\nstart = station\nspeed = 30\nanswers = keyed\n";
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return figures;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& option : scene.options)
      argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  drain(master, 2.0);  // start-up and the first drawing
  for (const char key : scene.keys) {
    if (write(master, &key, 1) != 1) break;
    drain(master, 1.0);
  }
  drain(master, scene.settle_seconds);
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
  std::vector<Scene> scenes = all_scenes;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    if (option == "--program") program = argv[i + 1];
    if (option == "--scenes") {
      scenes.clear();
      std::stringstream names(argv[i + 1]);
      for (std::string name; std::getline(names, name, ',');) {
        for (const Scene& scene : all_scenes) {
          if (scene.name == name) scenes.push_back(scene);
        }
      }
    }
  }
  if (scenes.empty()) return 2;
  std::printf("waiting %s, %d rounds of %.0f s a scene\n", program.c_str(), runs, seconds);
  std::map<std::string, std::vector<double>> percents;
  for (int run = 1; run <= runs; ++run) {
    for (const Scene& scene : scenes) {
      const RunFigures figures = measure(program, scene, seconds);
      if (!figures.ok) {
        std::printf("round %d, %s: the program could not be measured\n", run, scene.name.c_str());
        return 1;
      }
      std::printf("round %d, %s: %.3f %% of a core; runs a second:", run, scene.name.c_str(),
                  figures.core_percent);
      for (const auto& [name, rate] : figures.runs_per_second) {
        std::printf(" %s %.1f", name.c_str(), rate);
      }
      std::printf("\n");
      std::fflush(stdout);
      percents[scene.name].push_back(figures.core_percent);
    }
  }
  double menu_median = 0;
  for (const Scene& scene : scenes) {
    std::vector<double>& p = percents[scene.name];
    std::sort(p.begin(), p.end());
    const double median = p[p.size() / 2];
    if (scene.name == "menu") menu_median = median;
    std::printf("%-10s min %.3f %%, median %.3f %%, max %.3f %% of a core", scene.name.c_str(),
                p.front(), median, p.back());
    if (menu_median > 0) std::printf(", %.2f x the menu", median / menu_median);
    std::printf("\n");
  }
  return 0;
}
