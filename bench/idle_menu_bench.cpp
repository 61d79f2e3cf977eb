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
//                   [--priority no]
//                   (default 5 rounds of 60 s of every scene, of the beeplo
//                   built beside it, with the priority the bench's user is
//                   allowed; no: as a user without real-time priority)
//
// Scenes: waker (not the program: a bare process of two threads, one
// woken by an 18.2 Hz timer that wakes the other, as the program's tick
// thread wakes its program thread: the least the program's menus can
// cost), menu (the main menu, no sound), menu-files (the same with --trace
// and --audio wav:), receive (the receive practice open on the fifo key),
// telegraph (the recorder waiting for the fifo key), qso (the QSO trainer
// waiting for a keyed answer on the fifo key, after the station's CQ),
// pileup (the Pile-Up on the fifo hand key, waiting for the operator's CQ).
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "testkit/real_time.h"

namespace {

using beeplo::bench::output_drain;
using beeplo::bench::process_counters;
using beeplo::bench::ThreadCounters;
using beeplo::testkit::monotonic_seconds;

struct RunFigures {
  bool ok = false;
  double core_percent = 0;
  // Per thread: its name, how often a second it ran and its CPU time in
  // microseconds a second.
  struct Thread {
    std::string name;
    double runs;
    double cpu_us;
  };
  std::vector<Thread> threads;
};

struct Scene {
  std::string name;
  std::vector<std::string> options;
  // Typed one by one, a second apart, once the main menu is up.
  std::string keys;
  // Then left alone this long before the measuring starts (3.5 s at the
  // least).
  double settle_seconds = 0;
  bool waker = false;  // the bare waker instead of the program
};

const std::vector<Scene> all_scenes = {
    {"waker", {}, "", 0, true},
    {"menu", {"--audio", "none"}, "", 0},
    {"menu-files", {"--audio", "wav:side.wav", "--trace", "trace"}, "", 0},
    {"receive", {"--audio", "none", "--com1", "fifo:key"}, "cr", 1},
    {"telegraph", {"--audio", "none", "--com1", "fifo:key"}, "ws", 1},
    // Past the station's CQ (at 30 wpm) before it waits for the answer.
    {"qso", {"--audio", "none", "--com1", "fifo:key"}, "qs", 15},
    {"pileup", {"--audio", "none", "--com1", "fifo:key"}, "op", 3},
};

// The bare waker: a thread woken every PC timer tick (65536 / 1193182 s)
// on the monotonic clock wakes the process's first thread, which waits for
// it; for ever.
[[noreturn]] void waker_run() {
  std::mutex mutex;
  std::condition_variable woken;
  unsigned long long ticks = 0;
  std::thread ticker([&] {
    const long long period = 65536LL * 1'000'000'000 / 1193182;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
      const long long at = next.tv_nsec + period;
      next.tv_sec += static_cast<time_t>(at / 1'000'000'000);
      next.tv_nsec = static_cast<long>(at % 1'000'000'000);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++ticks;
      }
      woken.notify_one();
    }
  });
  std::unique_lock<std::mutex> lock(mutex);
  for (unsigned long long seen = 0;; seen = ticks) {
    woken.wait(lock, [&] { return ticks != seen; });
  }
}

// As a user without real-time priority (priority_give_up), or with what
// the bench's user is allowed.
bool without_priority = false;

RunFigures measure(const std::string& program, const Scene& scene, double seconds) {
  RunFigures figures;
  char pattern[] = "/tmp/beeplo-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return figures;
  const std::filesystem::path dir = pattern;
  beeplo::bench::default_settings_write(dir, 400);  // no calibration at start
  std::ofstream(dir / "TRAINERS.INI")
      << "version = 1\n[qso]\ncall = W1AW\nstart = station\nspeed = 30\nanswers = keyed\n"
      << "[contest]\ncall = W1AW\nhand_key = yes\n";
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return figures;
  if (pid == 0 && scene.waker) waker_run();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (without_priority && !beeplo::bench::priority_give_up()) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& option : scene.options)
      argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  output_drain(master, 2.0);  // start-up and the first drawing
  for (const char key : scene.keys) {
    if (write(master, &key, 1) != 1) break;
    output_drain(master, 1.0);
  }
  // The presenter looks for changes by itself for 3 s after each frame
  // before it sleeps: the measuring starts after that.
  output_drain(master, std::max(scene.settle_seconds, 3.5));
  const auto before = process_counters(pid);
  const double wall_start = monotonic_seconds();
  output_drain(master, seconds);
  const auto after = process_counters(pid);
  const double wall = monotonic_seconds() - wall_start;
  kill(pid, SIGTERM);
  output_drain(master, 0.5);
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
    figures.threads.push_back({name, static_cast<double>(counters.runs - start.runs) / wall,
                               static_cast<double>(counters.cpu_ns - start.cpu_ns) / 1e3 / wall});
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
    if (option == "--priority") without_priority = std::string(argv[i + 1]) == "no";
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
      std::printf("round %d, %s: %.3f %% of a core; a second, runs / CPU us:", run,
                  scene.name.c_str(), figures.core_percent);
      for (const RunFigures::Thread& t : figures.threads) {
        if (t.runs > 0) std::printf(" %s %.1f / %.0f", t.name.c_str(), t.runs, t.cpu_us);
      }
      std::printf("\n");
      std::fflush(stdout);
      percents[scene.name].push_back(figures.core_percent);
    }
  }
  // Each scene's median, and the medians of its ratio to the menu and to
  // the waker of the same round (the cost of a wake-up moves from round
  // to round).
  const auto ratio_median = [&](const std::string& scene, const std::string& base) {
    std::vector<double> ratios;
    const auto& a = percents[scene];
    const auto& b = percents[base];
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (b[i] > 0) ratios.push_back(a[i] / b[i]);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
  };
  for (const Scene& scene : scenes) {
    std::vector<double> p = percents[scene.name];
    std::sort(p.begin(), p.end());
    std::printf("%-10s min %.3f %%, median %.3f %%, max %.3f %% of a core", scene.name.c_str(),
                p.front(), p[p.size() / 2], p.back());
    if (const double r = ratio_median(scene.name, "menu"); r > 0) {
      std::printf(", %.2f x the menu", r);
    }
    if (const double r = ratio_median(scene.name, "waker"); r > 0) {
      std::printf(", %.2f x the waker", r);
    }
    std::printf("\n");
  }
  return 0;
}
