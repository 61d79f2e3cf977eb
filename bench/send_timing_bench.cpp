// Timing of the sender on the real Linux machine, read back from the trace
// and from the sidetone in a WAV file, through the send practice.
//
// For each speed it runs itself in a pseudo-terminal as the program on the
// Linux machine (--audio wav:, --trace, COM1 a fifo or the device given),
// puts a fixed text ("PARIS " repeated, then a pangram of letters and
// figures) into the practice text and runs the send practice at loop_speed
// 380: the text keyed with its echo, the edit pane open below. It compares
// every tone edge and every RTS edge with the ideal schedule: the Morse unit
// is send_unit_factor x 1200/26/41 ms, so that 41 loop units at loop_speed
// 380 are one PARIS unit at 26 wpm. Each speed runs untouched, and with a
// key typed into the lower pane every 50 ms while the text is sent; each of
// those as a user without real-time priority (no RLIMIT_RTPRIO, and run by
// root, the capability to raise priorities dropped: the program then asks
// for the short slice: slice), as such a user on a kernel that grants no
// slice of its own (before 6.12: usual), and with what the bench's user is
// allowed (root: SCHED_FIFO: fifo); --runs times over the speeds.
//
//   send_timing_bench [--repeat N] [--runs N] [--factors F,F,...] [--com1 DEVICE]
//                     [--keep yes] [--typing no] [--priority usual|slice|fifo|all]
//   (defaults 5; 1; 105,53,36,24 (10, 20, 30, 44 wpm); fifo:key; the runs'
//   folders removed; both ways; all)
//
// Prints a line per run: the mean unit against the ideal, the 99th
// percentile and the largest error of an edge against the ideal schedule
// (the tone in the trace, and the p99 in the WAV file and of RTS when the
// device's call had made it), of an element's
// length, the late wake-ups the trace tells and the edges moved further than
// those, and the CPU time the program used while it sent (from the normal
// header to the end line, all its threads); then per speed the runs whose
// p99 is within 0.1 ms.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/hooks.h"
#include "machine/key_line.h"
#include "platform/linux/linux_main.h"
#include "program_run.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "testkit/real_time.h"
#include "timing_figures.h"
#include "trainer/send_practice.h"
#include "trainer/trainer_state.h"

namespace {

using beeplo::testkit::monotonic_seconds;

constexpr const char* pangram = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789";
constexpr double countdown_unit_ms = 1200.0 / 26.0 / 41.0;  // one loop unit at 380

std::string bench_text(int repeat) {
  std::string text;
  for (int i = 0; i < repeat; ++i) text += "PARIS ";
  return text + pangram;
}

// ---- The program in the pseudo-terminal: the send practice over the text.

int child_factor = 0;
int child_repeat = 0;

int child_program() {
  using namespace beeplo;
  platform::Machine& m = platform::machine();
  settings = settings_default_values;
  settings.loop_speed = 380;
  settings.send_unit_factor = static_cast<std::uint8_t>(child_factor);
  settings.com_port = 1;
  const std::string text = bench_text(child_repeat);
  std::copy(text.begin(), text.end(), trainer.text_buffer.begin());
  trainer.text_buffer[text.size()] = 0;
  const auto start_mode = m.display_mode();
  lines_set(1);
  screen_init();
  hooks_install(keyboard_handler);
  m.display_mode_set(platform::DisplayMode::text_80x25);
  screen_clear(attribute_normal);
  tick_delay(2);  // the terminal drawn, the threads settled
  send_practice();
  hooks_remove();
  lines_set(0);
  m.display_mode_set(start_mode);
  return 0;
}

// ---- The bench.

// The CPU time of a process so far, all its threads, in seconds.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The tone switches in the trace so far.
std::size_t tone_lines(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" tone_o") != std::string::npos) ++n;
  }
  return n;
}

struct Run {
  bool ok = false;
  double cpu = 0;
  double wall = 0;
  int typed = 0;
  std::filesystem::path dir;
};

// Runs the program on a pseudo-terminal and waits, reading what it draws,
// until the trace holds every edge of the text: the CPU time between its
// first and its last edge. Typing, a key goes to the terminal every 50 ms
// meanwhile. Then one key for the end line, and Escape for the copy check.
Run run_child(const char* self, int factor, int repeat, std::size_t edges, double unit_ms,
              bool typing, const std::string& com1, const std::string& priority) {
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
    if (priority != "fifo" && !beeplo::bench::priority_give_up()) _exit(126);
    if (priority == "usual" && !beeplo::bench::slice_refuse()) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    const std::string f = std::to_string(factor);
    const std::string r = std::to_string(repeat);
    execl(self, self, "--child", f.c_str(), r.c_str(), "--audio", "wav:side.wav", "--trace",
          "trace", "--com1", com1.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string keys = "the quick brown fox ";
  const auto trace = run.dir / "trace";
  const double give_up = monotonic_seconds() + 600;
  double cpu_start = -1;
  double start = 0;
  double next_key = monotonic_seconds();
  // tone_set's tone off comes first.
  for (std::size_t seen = 0; seen < edges + 1 && monotonic_seconds() < give_up;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buffer[4096];
      if (read(master, buffer, sizeof buffer) <= 0) break;
    }
    seen = tone_lines(trace);
    if (seen >= 2 && cpu_start < 0) {
      cpu_start = process_cpu_seconds(pid);
      start = monotonic_seconds();
    }
    if (typing && cpu_start >= 0 && monotonic_seconds() >= next_key) {
      const char key = keys[static_cast<std::size_t>(run.typed++) % keys.size()];
      if (write(master, &key, 1) != 1) break;
      next_key += 0.05;
    }
  }
  run.wall = monotonic_seconds() - start;
  run.cpu = process_cpu_seconds(pid) - cpu_start;
  // The last character's gap, the marker and the end line, then its key.
  usleep(static_cast<useconds_t>(1000 * (3 * unit_ms + 200)));
  const char key = ' ';
  if (write(master, &key, 1) != 1) return run;
  // Typed into the pad, the practice ends in the copy check's window, which
  // Escape closes: sent whenever the program has drawn nothing for a second.
  char buffer[4096];
  for (int quiet = 0; quiet < 10;) {
    pollfd p{master, POLLIN, 0};
    const int ready = poll(&p, 1, 1000);
    if (ready > 0) {
      if (read(master, buffer, sizeof buffer) <= 0) break;
      continue;
    }
    ++quiet;
    const char escape = '\x1b';
    if (write(master, &escape, 1) != 1) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.ok = cpu_start >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

struct Tally {
  int runs = 0;
  int within = 0;  // p99 within the goal
  std::size_t lates = 0;
  std::size_t beyond = 0;
  std::vector<double> p99s;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--child") {
    child_factor = std::atoi(argv[2]);
    child_repeat = std::atoi(argv[3]);
    argv[3] = argv[0];
    return beeplo::platform::linux_main(argc - 3, argv + 3, child_program);
  }
  int repeat = 5;
  int runs = 1;
  bool keep = false;
  bool typed_too = true;
  std::string com1 = "fifo:key";
  std::string priorities = "all";
  std::vector<int> factors = {105, 53, 36, 24};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--repeat") repeat = std::atoi(argv[i + 1]);
    if (option == "--runs") runs = std::atoi(argv[i + 1]);
    if (option == "--factors") factors = factors_from(argv[i + 1]);
    if (option == "--com1") com1 = argv[i + 1];
    if (option == "--keep") keep = std::string(argv[i + 1]) == "yes";
    if (option == "--typing") typed_too = std::string(argv[i + 1]) != "no";
    if (option == "--priority") priorities = argv[i + 1];
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each run's line as it ends
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string text = bench_text(repeat);
  const std::vector<std::int64_t> units = beeplo::bench::ideal_edge_units(text);
  std::printf("text: \"%s\" (%zu edges), COM1 %s\n", text.c_str(), units.size(), com1.c_str());
  std::printf(
      "edge: tone edges in the trace (and the WAV file) against the ideal schedule; element: each\n"
      "mark and space against its length; late: the trace's late wake-ups (> 0.1 ms), their most;\n"
      "beyond: edges moved more than 0.15 ms past the lateness of their own wake-ups (a wake-up\n"
      "is traced from 0.1 ms late; 0.05 ms for the fit of the schedule)\n");
  int status = 0;
  std::vector<std::string> modes;
  for (const char* mode : {"usual", "slice", "fifo"}) {
    if (priorities == "all" || priorities == mode) modes.emplace_back(mode);
  }
  for (const bool typing : {false, true}) {
    if (typing && !typed_too) break;
    for (const std::string& priority : modes) {
      std::printf(typing ? "\nwhile a key is typed into the lower pane every 50 ms"
                         : "\nuntouched");
      std::printf(priority == "fifo"    ? ", real-time priority allowed:\n"
                  : priority == "slice" ? ", as a user without real-time priority:\n"
                                        : ", as a user without real-time priority or a slice of "
                                          "its own (kernels before 6.12):\n");
      std::printf(
          "%-4s %-6s %-7s %-10s | %-9s %-7s %-7s %-7s %-7s | %-7s %-7s | %-4s %-7s %-6s %s\n",
          "run", "wpm", "unit ms", "scheduled", "mean unit", "edge99", "max", "WAV99", "RTS99",
          "elem99", "max", "late", "most", "beyond", "CPU");
      std::vector<Tally> tallies(factors.size());
      for (int r = 1; r <= runs; ++r) {
        for (std::size_t f = 0; f < factors.size(); ++f) {
          const int factor = factors[f];
          const double ideal_ms = factor * countdown_unit_ms;
          const double wpm = 1200.0 / ideal_ms;
          const Run run = run_child(self.c_str(), factor, repeat, units.size(), ideal_ms, typing,
                                    com1, priority);
          if (!run.ok) {
            std::printf("%4d %6.1f: the program did not run through (see %s)\n", r, wpm,
                        run.dir.c_str());
            status = 1;
            continue;
          }
          const std::string trace = (run.dir / "trace").string();
          const auto edges = beeplo::bench::trace_edges(trace);
          std::string problem;
          const auto figures = beeplo::bench::figures_of(edges, units, ideal_ms, problem);
          const auto wav = beeplo::bench::figures_of(
              beeplo::bench::wav_edges((run.dir / "side.wav").string()), units, ideal_ms, problem);
          const auto rts = beeplo::bench::figures_of(beeplo::bench::trace_rts_edges(trace, true),
                                                     units, ideal_ms, problem);
          if (!figures || !rts) {
            std::printf("%4d %6.1f: %s (kept in %s)\n", r, wpm, problem.c_str(), run.dir.c_str());
            status = 1;
            continue;
          }
          const auto lates = beeplo::bench::trace_lates(trace);
          double most = 0;
          for (const auto& l : lates) most = std::max(most, l.late_ms);
          const auto shifts =
              beeplo::bench::edges_shifted_beyond_lateness(edges, *figures, lates, 0.15);
          const std::size_t beyond = shifts.size();
          std::printf(
              "%4d %6.1f %7.3f %-10s | %+8.4f%% %7.3f %7.3f %7.3f %7.3f | %7.3f %7.3f | %4zu %7.3f "
              "%6zu %.2f%%",
              r, wpm, ideal_ms, beeplo::bench::priority_of(trace).c_str(),
              100.0 * (figures->mean_unit_ms - ideal_ms) / ideal_ms, figures->p99_error_ms,
              figures->max_error_ms, wav ? wav->p99_error_ms : -1.0, rts->p99_error_ms,
              figures->p99_element_error_ms, figures->max_element_error_ms, lates.size(), most,
              beyond, 100.0 * run.cpu / run.wall);
          if (typing) std::printf(" (%d keys typed)", run.typed);
          std::printf("\n");
          // A space the late wake-up shortened to nothing is no edge in the
          // sound.
          if (!wav) std::printf("%4s WAV file: %s\n", "", problem.c_str());
          for (const auto& shift : shifts) {
            std::printf("%4s edge %zu moved %+.3f ms, its wake-ups late by %.3f ms at most\n", "",
                        shift.edge, shift.error_ms, shift.lateness_ms);
          }
          const std::vector<double> calls = beeplo::bench::trace_modem_control_us(trace);
          if (!calls.empty()) {
            const auto p99 = static_cast<std::size_t>(0.99 * static_cast<double>(calls.size() - 1));
            std::printf("%4s %zu modem control calls: median %.2f us, p99 %.2f us, max %.2f us\n",
                        "", calls.size(), calls[calls.size() / 2], calls[p99], calls.back());
          }
          Tally& t = tallies[f];
          ++t.runs;
          if (figures->p99_error_ms <= 0.1) ++t.within;
          t.lates += lates.size();
          t.beyond += beyond;
          t.p99s.push_back(figures->p99_error_ms);
          if (keep) {
            std::printf("%4s kept in %s\n", "", run.dir.c_str());
          } else {
            std::filesystem::remove_all(run.dir);
          }
        }
      }
      int all_runs = 0;
      int all_within = 0;
      for (std::size_t f = 0; f < factors.size(); ++f) {
        Tally& t = tallies[f];
        if (t.runs == 0) continue;
        std::sort(t.p99s.begin(), t.p99s.end());
        std::printf(
            "%6.1f wpm: p99 <= 0.1 ms in %d of %d runs (p99 min %.3f, median %.3f, max %.3f ms); "
            "%zu late wake-ups; %zu edges moved beyond their lateness\n",
            1200.0 / (factors[f] * countdown_unit_ms), t.within, t.runs, t.p99s.front(),
            t.p99s[t.p99s.size() / 2], t.p99s.back(), t.lates, t.beyond);
        all_runs += t.runs;
        all_within += t.within;
      }
      std::printf("all: p99 <= 0.1 ms in %d of %d runs\n", all_within, all_runs);
    }
  }
  return status;
}
