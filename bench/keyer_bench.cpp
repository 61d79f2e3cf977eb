// The paddle keyer's timing on the real Linux machine: lever timelines
// played into a named pipe, the keyer's output edges read back from the
// trace and the sidetone's from the WAV file, against the ideal element
// train of the levers as the program took them in.
//
// Starts beeplo in a pseudo-terminal (80 x 25) in a temporary folder,
// --com1 fifo:paddle --keyer b --keyer-speed WPM --trace trace --audio
// wav:side.wav, opens the receive practice (so the receiver reads the
// keyer's output and switches the tone as it does for a straight key),
// and plays, at 15, 25 and 35 wpm, lever timelines: squeezes from either
// lever, dit-dah and dah-dit alternation by hand, levers let go early
// (taps far shorter than an element) and late (just after the next element
// began). The ideal train is the keyer itself (platform/keyer.h) run on the
// trace's lever lines, so the figures are the machine's: how far each edge
// falls from the keyer's schedule, and whether an element was lost or
// shortened. CPU: the key line drain thread's time on a CPU while keying
// (/proc/PID/task/TID/schedstat), against the wall time.
//
//   keyer_bench [--repeat N] [--program PATH]   (default 4 rounds a speed)
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyer.h"
#include "program_run.h"
#include "testkit/real_time.h"
#include "timing_figures.h"

namespace {

using beeplo::bench::output_drain;
using beeplo::testkit::monotonic_ns;
using beeplo::testkit::sleep_until_ns;

using beeplo::platform::Keyer;
using beeplo::platform::KeyerEdge;
using beeplo::platform::KeyerMode;
using beeplo::platform::KeyerSettings;
using beeplo::platform::Nanoseconds;

// A lever change, in units from the pattern's start (bit 0 dit, bit 1 dah).
struct LeverStep {
  double at;
  int levers;
};

struct Pattern {
  const char* name;
  std::vector<LeverStep> steps;
  double length;  // units, the train keyed and a rest after it
};

const Pattern patterns[] = {
    {"squeeze from the dit", {{0, 1}, {0.3, 3}, {9.5, 0}}, 20},
    {"squeeze from the dah", {{0, 2}, {0.3, 3}, {9.5, 0}}, 20},
    {"dit-dah alternation",
     {{0, 1}, {0.5, 0}, {1.5, 2}, {2.5, 0}, {4.2, 1}, {4.6, 0}, {5.6, 2}, {6.6, 0}},
     18},
    {"dah-dit alternation", {{0, 2}, {0.7, 0}, {3.4, 1}, {3.8, 0}, {5.5, 2}, {6.0, 0}}, 16},
    {"early releases", {{0, 1}, {0.1, 0}, {1.2, 2}, {1.3, 0}, {5.1, 1}, {5.15, 0}}, 14},
    {"late releases", {{0, 1}, {2.1, 0}, {5, 2}, {9.2, 0}}, 22},
};

struct Traced {
  std::vector<std::pair<Nanoseconds, int>> levers;  // machine ns
  std::vector<KeyerEdge> keyer;
};

Traced trace_read(const std::filesystem::path& path) {
  Traced t;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long us = 0;
    std::string event;
    std::string port;
    int value = 0;
    if (!(words >> us >> event >> port >> value) || port != "com1") continue;
    if (event == "levers") t.levers.emplace_back(us * 1000, value);
    if (event == "keyer") t.keyer.push_back({us * 1000, value == 1});
  }
  return t;
}

double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size()))) - 1;
  return values[std::min(i, values.size() - 1)];
}

bool run_speed(const std::string& program, int wpm, int repeat) {
  char pattern[] = "/tmp/beeplo-keyer-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  const std::filesystem::path dir = pattern;
  beeplo::bench::default_settings_write(dir, 380);
  const std::string speed = std::to_string(wpm);
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl(program.c_str(), program.c_str(), "--com1", "fifo:paddle", "--keyer", "b",
          "--keyer-speed", speed.c_str(), "--trace", "trace", "--audio", "wav:side.wav",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  output_drain(master, 1.5);
  for (const char* key : {"c", "r"}) {  // the trainer menu, the receive practice
    if (write(master, key, 1) != 1) return false;
    output_drain(master, 0.7);
  }
  const int fd = ::open((dir / "paddle").c_str(), O_WRONLY);
  if (fd < 0) return false;
  const auto before = beeplo::bench::process_counters(pid);
  const std::int64_t unit = 1'200'000'000 / wpm;
  std::int64_t start = monotonic_ns() + 100'000'000;
  const std::int64_t keying_start = start;
  for (int round = 0; round < repeat; ++round) {
    for (const Pattern& p : patterns) {
      for (const LeverStep& s : p.steps) {
        sleep_until_ns(start + static_cast<std::int64_t>(s.at * static_cast<double>(unit)));
        const char byte = static_cast<char>('0' + s.levers);
        if (::write(fd, &byte, 1) != 1) return false;
      }
      start += static_cast<std::int64_t>(p.length * static_cast<double>(unit));
    }
  }
  sleep_until_ns(start);
  const std::int64_t keying_end = monotonic_ns();
  const auto after = beeplo::bench::process_counters(pid);
  ::close(fd);
  if (write(master, "\x1b", 1) != 1) return false;
  output_drain(master, 0.5);
  kill(pid, SIGTERM);
  output_drain(master, 1.0);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);

  double drain_cpu_ns = 0;
  for (const auto& [tid, counters] : after) {
    if (counters.name != "key-line") continue;
    const auto was = before.find(tid);
    drain_cpu_ns += static_cast<double>(counters.cpu_ns) -
                    (was == before.end() ? 0.0 : static_cast<double>(was->second.cpu_ns));
  }
  const Traced traced = trace_read(dir / "trace");
  KeyerSettings settings;
  settings.mode = KeyerMode::iambic_b;
  settings.wpm = wpm;
  Keyer keyer(settings);
  std::vector<KeyerEdge> ideal;
  for (const auto& [at, levers] : traced.levers) {
    keyer.levers_set(at, (levers & 1) != 0, (levers & 2) != 0, &ideal);
  }
  keyer.run_to(traced.levers.empty() ? 0 : traced.levers.back().first + 60'000'000'000, &ideal);
  std::size_t steps = 0;
  for (const Pattern& p : patterns) steps += p.steps.size();
  std::printf("%d wpm: %zu lever changes written, %zu traced; %zu keyer edges traced, %zu ideal\n",
              wpm, steps * static_cast<std::size_t>(repeat), traced.levers.size(),
              traced.keyer.size(), ideal.size());
  if (traced.keyer.size() != ideal.size()) {
    std::printf("  elements lost or added (see %s)\n", dir.c_str());
    return false;
  }
  std::vector<double> errors;
  int shortened = 0;
  for (std::size_t i = 0; i < ideal.size(); ++i) {
    if (traced.keyer[i].down != ideal[i].down) {
      std::printf("  edge %zu goes the wrong way (see %s)\n", i, dir.c_str());
      return false;
    }
    // The trace has microseconds: an edge made on time is up to 1 us early.
    errors.push_back(static_cast<double>(traced.keyer[i].time - ideal[i].time) / 1e6);
    if (!ideal[i].down) {
      const Nanoseconds mark = traced.keyer[i].time - traced.keyer[i - 1].time;
      const Nanoseconds ideal_mark = ideal[i].time - ideal[i - 1].time;
      if (mark < ideal_mark - 100'000) ++shortened;
    }
  }
  // The latest edges, and whether a lever's change or the keyer's own
  // deadline made them.
  std::vector<std::size_t> order(errors.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return errors[a] > errors[b]; });
  for (std::size_t k = 0; k < std::min<std::size_t>(3, order.size()); ++k) {
    const std::size_t i = order[k];
    bool by_lever = false;
    for (const auto& lever : traced.levers) by_lever = by_lever || lever.first == ideal[i].time;
    std::printf("  late: edge %zu (%s, %s) %.3f ms\n", i, ideal[i].down ? "down" : "up",
                by_lever ? "a lever's" : "the keyer's deadline", errors[i]);
  }
  std::printf(
      "  trace: edge - ideal (ms): p50 %.4f  p99 %.4f  max %.4f; marks shortened by more "
      "than 0.1 ms: %d\n",
      percentile(errors, 0.5), percentile(errors, 0.99), percentile(errors, 1.0), shortened);
  const std::vector<beeplo::bench::Edge> wav =
      beeplo::bench::wav_edges((dir / "side.wav").string());
  if (wav.size() == ideal.size()) {
    std::vector<double> wav_errors;
    for (std::size_t i = 0; i < ideal.size(); ++i) {
      wav_errors.push_back(wav[i].ms - static_cast<double>(ideal[i].time) / 1e6);
    }
    std::printf("  WAV:   edge - ideal (ms): p50 %.4f  p99 %.4f  max %.4f\n",
                percentile(wav_errors, 0.5), percentile(wav_errors, 0.99),
                percentile(wav_errors, 1.0));
  } else {
    std::printf("  WAV: %zu tone edges for %zu keyer edges (see %s)\n", wav.size(), ideal.size(),
                dir.c_str());
  }
  std::printf("  CPU of the key line drain while keying: %.3f %% of a core\n",
              100.0 * drain_cpu_ns / static_cast<double>(keying_end - keying_start));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 4;
  std::string program = BEEPLO_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--program") program = argv[i + 1];
  }
  bool ok = true;
  for (const int wpm : {15, 25, 35}) ok = run_speed(program, wpm, repeat) && ok;
  return ok ? 0 : 1;
}
