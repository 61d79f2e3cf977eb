// Timing of the sender on the real Linux machine, read back from the trace
// and from the sidetone in a WAV file.
//
// For each speed it runs itself in a pseudo-terminal as the program on the
// Linux machine (--audio wav:, --trace, COM1 a fifo), keys a fixed text
// ("PARIS " repeated, then a pangram of letters and figures) with
// send_char at loop_speed 380, echoing each character on the screen as the
// send practice does, and compares every tone edge with the ideal schedule:
// the Morse unit is send_unit_factor x 1200/26/41 ms, so that 41 loop units
// at loop_speed 380 are one PARIS unit at 26 wpm.
//
//   send_timing_bench [--repeat N] [--factors F,F,...]   (default 5; 105,59,41,24)
//
// Prints per speed: the mean unit against the ideal, the 99th percentile
// and the largest error of an edge against the ideal schedule, in the trace
// and in the WAV file, and the CPU time the program used while it sent.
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

Run run_child(const char* self, int factor, int repeat) {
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
          "trace", "--com1", "fifo:key", static_cast<char*>(nullptr));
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
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--repeat") repeat = std::atoi(argv[i + 1]);
    if (option == "--factors") factors = factors_from(argv[i + 1]);
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string text = bench_text(repeat);
  const std::vector<std::int64_t> units = beeplo::bench::ideal_edge_units(text);
  std::printf("text: \"%s\" (%zu edges)\n\n", text.c_str(), units.size());
  std::printf("%-6s %-8s | %-24s | %-24s | %s\n", "", "", "trace", "WAV", "");
  std::printf("%-6s %-8s | %-10s %-6s %-6s | %-10s %-6s %-6s | %s\n", "wpm", "unit ms", "mean unit",
              "p99 ms", "max ms", "mean unit", "p99 ms", "max ms", "CPU");
  int status = 0;
  for (const int factor : factors) {
    const double ideal_ms = factor * countdown_unit_ms;
    const double wpm = 1200.0 / ideal_ms;
    const Run run = run_child(self.c_str(), factor, repeat);
    if (!run.ok) {
      std::printf("%6.1f: the program did not run through (see %s)\n", wpm, run.dir.c_str());
      status = 1;
      continue;
    }
    std::string problem;
    const auto traced = beeplo::bench::figures_of(
        beeplo::bench::trace_edges((run.dir / "trace").string()), units, ideal_ms, problem);
    const auto heard = beeplo::bench::figures_of(
        beeplo::bench::wav_edges((run.dir / "side.wav").string()), units, ideal_ms, problem);
    if (!traced || !heard) {
      std::printf("%6.1f: %s (see %s)\n", wpm, problem.c_str(), run.dir.c_str());
      status = 1;
      continue;
    }
    const auto error_percent = [&](double mean) { return 100.0 * (mean - ideal_ms) / ideal_ms; };
    std::printf("%6.1f %8.3f | %+9.4f%% %6.3f %6.3f | %+9.4f%% %6.3f %6.3f | %.2f%% of a core\n",
                wpm, ideal_ms, error_percent(traced->mean_unit_ms), traced->p99_error_ms,
                traced->max_error_ms, error_percent(heard->mean_unit_ms), heard->p99_error_ms,
                heard->max_error_ms, 100.0 * run.cpu / run.wall);
    std::filesystem::remove_all(run.dir);
  }
  return status;
}
