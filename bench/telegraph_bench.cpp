// The telegraph recorder's sample rate on the real Linux machine, while it
// is keyed through the fifo key and the presenter draws the chart, once as
// character cells and once as sixel images.
//
// It starts beeplo in a pseudo-terminal (80 x 25, xterm-256color) in a
// temporary folder with the default settings at loop_speed 380 (a sample is
// 3 loop units of 1200/26/41 ms: 3.3771 ms), --com1 fifo:key and --trace.
// It reads the program's output all the time and answers its device
// attributes query: as a VT100 for the cells, as a sixel terminal
// (attribute 4, a cell of 8 x 16 pixels) for the sixel images; a third run,
// in a terminal too small (60 x 20), where the presenter shows only its
// notice, is the recorder with nothing drawn. It opens the
// recorder from the menus (w, s), keys "PARIS " at 25 wpm with 10 % jitter
// into the fifo on the real clock for the measuring time, then ends the
// program with SIGTERM.
//
// Every sample switches the tone at its start, so the trace's tone lines
// are the samples' starts (to the microsecond). Printed per rendering: the
// samples (and those slept through while the recorder waited for the key,
// which leave no tone line), their mean period against the nominal one, the mean, p99 and
// largest deviation of a period from the nominal, the p99 of a sample's
// lateness against the schedule of nominal periods (the samples are
// chained, so lateness never adds up; the schedule starts where the
// samples put it best, their median offset) and how often a sample came so
// late (over 2 ms) that the chain started afresh; the CPU time of the
// process, of its program thread and of its presenter thread, over the
// measuring time (the scheduler's counters, /proc/PID/task/TID/schedstat);
// and the bytes the presenter wrote meanwhile.
//
//   telegraph_bench [--seconds S] [--program PATH]   (default 20 s)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "testkit/key_timeline.h"

namespace {

using beeplo::bench::process_counters;
using beeplo::bench::ThreadCounters;

constexpr double sample_us = 3 * 1200e3 / 26 / 41;  // 3 loop units at loop_speed 380

// Reads the program's output on a thread of its own, answering the
// presenter's queries as the terminal it plays.
class Terminal {
 public:
  Terminal(int master, bool sixel) : master_(master), sixel_(sixel) {
    reader_ = std::thread([this] { run(); });
  }
  ~Terminal() {
    stop_ = true;
    reader_.join();
  }
  std::size_t bytes() const { return bytes_.load(); }
  void type(const std::string& text) {
    [[maybe_unused]] const ssize_t n = write(master_, text.data(), text.size());
  }

 private:
  void run() {
    std::string recent;
    char buffer[65536];
    while (!stop_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      bytes_ += static_cast<std::size_t>(n);
      recent += std::string(buffer, static_cast<std::size_t>(n));
      for (std::size_t at; (at = recent.find("\x1b[c")) != std::string::npos;) {
        type(sixel_ ? "\x1b[?62;4;22c" : "\x1b[?1;2c");
        recent.erase(0, at + 3);
      }
      for (std::size_t at; (at = recent.find("\x1b[16t")) != std::string::npos;) {
        type("\x1b[6;16;8t");
        recent.erase(0, at + 5);
      }
      if (recent.size() > 16) recent.erase(0, recent.size() - 16);
    }
  }

  const int master_;
  const bool sixel_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread reader_;
};

struct Figures {
  bool ok = false;
  std::string problem;
  std::size_t samples = 0;
  double mean_period_us = 0;
  double mean_deviation_us = 0;
  double p99_deviation_us = 0;
  double max_deviation_us = 0;
  double p99_lateness_us = 0;
  int restarts = 0;       // samples so late that the chain started afresh
  std::size_t slept = 0;  // samples slept through in the waits for the key
  double process_percent = 0;
  double program_percent = 0;
  double presenter_percent = 0;
  double output_bytes_per_second = 0;
  std::string rendering;
};

// The starts of the samples: the tone lines between the switch to the
// graphics mode and the end, in microseconds.
std::vector<long long> sample_starts(const std::filesystem::path& trace, std::string& rendering) {
  std::ifstream in(trace);
  std::vector<long long> starts;
  bool recording = false;
  bool recording_from_next = false;
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    const std::string event = line.substr(space + 1);
    if (event.starts_with("graphics ")) rendering = event.substr(9);
    if (event == "display_mode 6") recording = true;
    if (event.starts_with("display_mode") && event != "display_mode 6") recording = false;
    // tone_set switches the tone off before the first sample.
    if (event.starts_with("tone_divisor")) recording_from_next = recording;
    if (recording && (event == "tone_on" || event == "tone_off")) {
      if (recording_from_next) {
        recording_from_next = false;
        continue;
      }
      starts.push_back(std::atoll(line.substr(0, space).c_str()));
    }
  }
  return starts;
}

enum class Run { cells, sixel, nothing_drawn };

Figures measure(const std::string& program, Run run, double seconds) {
  const bool sixel = run == Run::sixel;
  Figures figures;
  char pattern[] = "/tmp/beeplo-telegraph-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return figures;
  const std::filesystem::path dir = pattern;
  beeplo::bench::default_settings_write(dir, 380);  // no calibration at start
  winsize size{25, 80, 0, 0};
  if (run == Run::nothing_drawn) size = {20, 60, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return figures;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(program.c_str(), program.c_str(), "--audio", "none", "--com1", "fifo:key", "--trace",
          "trace", static_cast<char*>(nullptr));
    _exit(127);
  }
  {
    Terminal terminal(master, sixel);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    terminal.type("w");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    terminal.type("s");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));

    beeplo::testkit::Keying keying;
    keying.wpm = 25;
    keying.element_jitter = 0.1;
    keying.gap_jitter = 0.1;
    std::string text;
    while (static_cast<double>(beeplo::testkit::key_text(text + "PARIS ", keying).end()) <
           seconds * 1e9) {
      text += "PARIS ";
    }
    const beeplo::testkit::KeyTimeline timeline = beeplo::testkit::key_text(text, keying);
    const int fifo = open((dir / "key").c_str(), O_WRONLY | O_NONBLOCK);
    if (fifo < 0) {
      figures.problem = "no fifo";
    } else {
      const auto before = process_counters(pid);
      const std::size_t bytes_before = terminal.bytes();
      const auto start = std::chrono::steady_clock::now();
      for (const beeplo::testkit::KeyEdge& edge : timeline.edges) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(edge.time));
        const char byte = edge.down ? '1' : '0';
        [[maybe_unused]] const ssize_t n = write(fifo, &byte, 1);
      }
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const auto after = process_counters(pid);
      close(fifo);
      unsigned long long process_ns = 0;
      for (const auto& [tid, counters] : after) {
        const auto was = before.find(tid);
        const unsigned long long used =
            counters.cpu_ns - (was != before.end() ? was->second.cpu_ns : 0);
        process_ns += used;
        if (tid == pid) figures.program_percent = 100.0 * static_cast<double>(used) / 1e9 / wall;
        if (counters.name == "presenter") {
          figures.presenter_percent = 100.0 * static_cast<double>(used) / 1e9 / wall;
        }
      }
      figures.process_percent = 100.0 * static_cast<double>(process_ns) / 1e9 / wall;
      figures.output_bytes_per_second = static_cast<double>(terminal.bytes() - bytes_before) / wall;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(master);

  const std::vector<long long> starts = sample_starts(dir / "trace", figures.rendering);
  if (std::getenv("TELEGRAPH_BENCH_KEEP") != nullptr) {
    std::printf("(kept %s)\n", dir.c_str());
  } else {
    std::filesystem::remove_all(dir);
  }
  if (!figures.problem.empty()) return figures;
  if (starts.size() < 100) {
    figures.problem = "too few samples in the trace";
    return figures;
  }
  // Each sample's place on the chain: the waits for the key sleep through
  // the samples that read it up (they leave no tone line), so a gap of n
  // periods is n samples, n - 1 of them slept through.
  std::vector<long long> place(starts.size(), 0);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const double gap = static_cast<double>(starts[i] - starts[i - 1]);
    place[i] = place[i - 1] + std::max<long long>(1, std::llround(gap / sample_us));
  }
  std::vector<double> deviations;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    deviations.push_back(std::abs(static_cast<double>(starts[i] - starts[i - 1]) -
                                  static_cast<double>(place[i] - place[i - 1]) * sample_us));
  }
  figures.samples = starts.size();
  figures.slept = static_cast<std::size_t>(place.back()) + 1 - starts.size();
  figures.mean_period_us =
      static_cast<double>(starts.back() - starts.front()) / static_cast<double>(place.back());
  double sum = 0;
  for (const double d : deviations) sum += d;
  figures.mean_deviation_us = sum / static_cast<double>(deviations.size());
  std::sort(deviations.begin(), deviations.end());
  figures.p99_deviation_us = deviations[deviations.size() * 99 / 100];
  figures.max_deviation_us = deviations.back();
  // Against the schedule: the offsets from their places x the nominal
  // period, less their median, in each stretch of chained samples (a sample
  // that starts more than the chaining slack, 2 ms, after its deadline
  // starts a new one).
  std::vector<double> lateness;
  for (std::size_t first = 0; first < starts.size();) {
    std::size_t end = first + 1;
    while (end < starts.size() &&
           static_cast<double>(starts[end] - starts[end - 1]) <
               static_cast<double>(place[end] - place[end - 1]) * sample_us + 2000) {
      ++end;
    }
    std::vector<double> offsets;
    for (std::size_t k = first; k < end; ++k) {
      offsets.push_back(static_cast<double>(starts[k] - starts[first]) -
                        static_cast<double>(place[k] - place[first]) * sample_us);
    }
    std::vector<double> sorted = offsets;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (const double o : offsets) lateness.push_back(std::abs(o - median));
    if (end < starts.size()) ++figures.restarts;
    first = end;
  }
  std::sort(lateness.begin(), lateness.end());
  figures.p99_lateness_us = lateness[lateness.size() * 99 / 100];
  figures.ok = true;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  std::string program = BEEPLO_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds") seconds = std::max(2.0, std::atof(argv[i + 1]));
    if (option == "--program") program = argv[i + 1];
  }
  std::printf("telegraph recorder of %s, %.0f s keyed, nominal sample %.1f us\n\n", program.c_str(),
              seconds, sample_us);
  std::printf("%-18s %7s %7s %11s | %-26s | %-17s | %-26s | %s\n", "", "", "", "mean period",
              "period against nominal", "schedule", "CPU, % of a core", "output");
  std::printf("%-18s %7s %7s %11s | %8s %8s %8s | %8s %8s | %8s %8s %8s | %s\n", "drawn as",
              "samples", "slept", "vs nominal", "mean us", "p99 us", "max us", "p99 us", "restarts",
              "process", "program", "presenter", "bytes/s");
  int status = 0;
  for (const Run run : {Run::cells, Run::sixel, Run::nothing_drawn}) {
    const Figures f = measure(program, run, seconds);
    const std::string name = run == Run::nothing_drawn ? "nothing (60 x 20)" : f.rendering;
    if (!f.ok) {
      std::printf("%s: %s\n", name.c_str(), f.problem.c_str());
      status = 1;
      continue;
    }
    std::printf(
        "%-18s %7zu %7zu %+10.4f%% | %8.1f %8.1f %8.1f | %8.1f %8d | %8.2f %8.2f %8.2f | %.0f\n",
        name.c_str(), f.samples, f.slept, 100.0 * (f.mean_period_us - sample_us) / sample_us,
        f.mean_deviation_us, f.p99_deviation_us, f.max_deviation_us, f.p99_lateness_us, f.restarts,
        f.process_percent, f.program_percent, f.presenter_percent, f.output_bytes_per_second);
    std::fflush(stdout);
  }
  return status;
}
