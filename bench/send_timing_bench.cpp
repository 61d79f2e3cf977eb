// Timing of the sender on the real Linux machine, read back from the trace
// and from the sidetone in a WAV file.
//
// For each speed it runs itself in a pseudo-terminal as the program on the
// Linux machine (--audio wav:, --trace, COM1 a fifo or the device given),
// keys a fixed text ("PARIS " repeated, then a pangram of letters and
// figures) with send_char at loop_speed 380, echoing each character on the
// screen as the send practice does, and compares every tone edge and every
// RTS edge with the ideal schedule: the Morse unit is send_unit_factor x
// 1200/26/41 ms, so that 41 loop units at loop_speed 380 are one PARIS unit
// at 26 wpm.
//
//   send_timing_bench [--repeat N] [--factors F,F,...] [--com1 DEVICE]
//                     (default 5; 105,59,41,24; fifo:key)
//
// Prints per speed: the mean unit against the ideal, the 99th percentile
// and the largest error of an edge against the ideal schedule, for the tone
// in the trace and in the WAV file and for RTS in the trace, both when its
// change was asked for and when the device's call had made it; how long
// those calls took (the ioctl of a serial device; a fifo or the mouse makes
// none); and the CPU time the program used while it sent.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/hooks.h"
#include "machine/key_line.h"
#include "machine/sounder.h"
#include "morse/sender.h"
#include "platform/linux/linux_main.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "timing_figures.h"

namespace {

constexpr const char* pangram = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789";
constexpr double countdown_unit_ms = 1200.0 / 26.0 / 41.0;  // one loop unit at 380

std::string bench_text(int repeat) {
  std::string text;
  for (int i = 0; i < repeat; ++i) text += "PARIS ";
  return text + pangram;
}

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double monotonic_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// ---- The program in the pseudo-terminal.

int child_factor = 0;
int child_repeat = 0;

int child_program() {
  using namespace beeplo;
  platform::Machine& m = platform::machine();
  settings = settings_default_values;
  settings.loop_speed = 380;
  settings.send_unit_factor = static_cast<std::uint8_t>(child_factor);
  settings.com_port = 1;
  const auto start_mode = m.display_mode();
  lines_set(1);
  screen_init();
  hooks_install(keyboard_handler);
  m.display_mode_set(platform::DisplayMode::text_80x25);
  screen_clear(attribute_normal);
  tone_set(sidetone_divisor);
  tick_delay(2);  // the terminal drawn, the threads settled

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const double start = monotonic_seconds();
  int column = 1;
  int row = 1;
  for (const char c : bench_text(child_repeat)) {
    send_char(static_cast<std::uint8_t>(c));
    const char echo[2] = {static_cast<char>(c | 0x20), 0};  // the echo, in lower case
    screen_write(row, column, attribute_normal, echo);
    if (++column > 80) {
      column = 1;
      row = row % 24 + 1;
    }
  }
  const double wall = monotonic_seconds() - start;
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const double cpu = seconds_of(after.ru_utime) - seconds_of(before.ru_utime) +
                     seconds_of(after.ru_stime) - seconds_of(before.ru_stime);
  std::ofstream("cpu") << cpu << " " << wall << "\n";

  hooks_remove();
  lines_set(0);
  m.display_mode_set(start_mode);
  return 0;
}

// ---- The bench.

struct Run {
  bool ok = false;
  double cpu = 0;
  double wall = 0;
  std::filesystem::path dir;
};

Run run_child(const char* self, int factor, int repeat, const std::string& com1) {
  Run run;
  char pattern[] = "/tmp/beeplo-send-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return run;
  run.dir = pattern;
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    if (chdir(pattern) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    const std::string f = std::to_string(factor);
    const std::string r = std::to_string(repeat);
    execl(self, self, "--child", f.c_str(), r.c_str(), "--audio", "wav:side.wav", "--trace",
          "trace", "--com1", com1.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  char buffer[4096];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  std::ifstream cpu(run.dir / "cpu");
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (cpu >> run.cpu >> run.wall);
  return run;
}

std::vector<int> factors_from(const std::string& list) {
  std::vector<int> factors;
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t comma = list.find(',', at);
    factors.push_back(std::atoi(list.substr(at, comma - at).c_str()));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return factors;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--child") {
    child_factor = std::atoi(argv[2]);
    child_repeat = std::atoi(argv[3]);
    argv[3] = argv[0];
    return beeplo::platform::linux_main(argc - 3, argv + 3, child_program);
  }
  int repeat = 5;
  std::vector<int> factors = {105, 59, 41, 24};
  std::string com1 = "fifo:key";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--repeat") repeat = std::atoi(argv[i + 1]);
    if (option == "--factors") factors = factors_from(argv[i + 1]);
    if (option == "--com1") com1 = argv[i + 1];
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string text = bench_text(repeat);
  const std::vector<std::int64_t> units = beeplo::bench::ideal_edge_units(text);
  std::printf("text: \"%s\" (%zu edges), COM1 %s\n\n", text.c_str(), units.size(), com1.c_str());
  std::printf("%-6s %-8s %-13s | %-10s %-7s %-7s\n", "wpm", "unit ms", "edges", "mean unit",
              "p99 ms", "max ms");
  int status = 0;
  for (const int factor : factors) {
    const double ideal_ms = factor * countdown_unit_ms;
    const double wpm = 1200.0 / ideal_ms;
    const Run run = run_child(self.c_str(), factor, repeat, com1);
    if (!run.ok) {
      std::printf("%6.1f: the program did not run through (see %s)\n", wpm, run.dir.c_str());
      status = 1;
      continue;
    }
    const std::string trace = (run.dir / "trace").string();
    struct Row {
      const char* name;
      std::vector<beeplo::bench::Edge> edges;
    };
    const Row rows[] = {
        {"tone, trace", beeplo::bench::trace_edges(trace)},
        {"tone, WAV", beeplo::bench::wav_edges((run.dir / "side.wav").string())},
        {"RTS asked", beeplo::bench::trace_rts_edges(trace, false)},
        {"RTS set", beeplo::bench::trace_rts_edges(trace, true)},
    };
    bool first = true;
    bool failed = false;
    for (const Row& row : rows) {
      std::string problem;
      const auto figures = beeplo::bench::figures_of(row.edges, units, ideal_ms, problem);
      if (first) {
        std::printf("%6.1f %8.3f ", wpm, ideal_ms);
      } else {
        std::printf("%6s %8s ", "", "");
      }
      first = false;
      if (!figures) {
        std::printf("%-13s | %s\n", row.name, problem.c_str());
        failed = true;
        continue;
      }
      std::printf("%-13s | %+9.4f%% %7.3f %7.3f\n", row.name,
                  100.0 * (figures->mean_unit_ms - ideal_ms) / ideal_ms, figures->p99_error_ms,
                  figures->max_error_ms);
    }
    const std::vector<double> calls = beeplo::bench::trace_modem_control_us(trace);
    if (!calls.empty()) {
      const auto p99 = static_cast<std::size_t>(0.99 * static_cast<double>(calls.size() - 1));
      std::printf("%6s %8s %zu modem control calls: median %.2f us, p99 %.2f us, max %.2f us\n", "",
                  "", calls.size(), calls[calls.size() / 2], calls[p99], calls.back());
    }
    std::printf("%6s %8s CPU %.2f%% of a core\n", "", "", 100.0 * run.cpu / run.wall);
    if (failed) {
      std::printf("%6s %8s (files kept in %s)\n", "", "", run.dir.c_str());
      status = 1;
      continue;
    }
    std::filesystem::remove_all(run.dir);
  }
  return status;
}
