// How closely the sidetone follows the key while the program reads it, on
// the real Linux machine: from the write of a key edge into the fifo key to
// the tone's edge in the trace and in the WAV file.
//
// It runs itself in a pseudo-terminal as the program on the Linux machine
// (--com1 fifo:key --audio wav:side.wav --trace trace), with one of the
// program's loops at the key (loop_speed 380): the receiver looping as in
// the receive practice (a key sample is 2.42 ms), the telegraph recorder's
// samples (3 loop units, 3.38 ms), or a trainer's hand key (the QSO and
// Pile-Up loop: trainer_wait until the key's edge, then the over's
// receiver); and keys a text into the pipe in real time with 10 % jitter,
// noting the monotonic clock at each write. The program notes where its
// clock starts on the monotonic clock, so the times compare directly.
//
//   receive_latency_bench [--repeat N] [--wpm W] [--scene receive|telegraph|hand]
//                         [--priority usual|slice|fifo]
//   (default 8 times "PARIS " at 20 wpm, receiving, fifo: with the priority
//   the bench's user is allowed; slice: as a user without real-time
//   priority; usual: such a user on a kernel that grants no slice of its own)
//
// The bench's own thread that writes the key edges stands for the key: it
// runs at a real-time priority above the program's where it may, so that
// what is measured is the program's delay, not the writer's.
//
// Prints p50, p99 and max, in ms, of:
//  - the write to the first key sample that sees it (the trace's cts line);
//  - the write to the tone's edge in the trace, for key-downs inside a
//    character, key-downs that begin a character, and key-ups;
//  - the write to the tone's edge in the WAV file (where the edge starts;
//    it passes half level 2 ms later);
// and the CPU time the program used while it received.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/hooks.h"
#include "machine/key_line.h"
#include "machine/sounder.h"
#include "morse/morse_state.h"
#include "morse/over_receiver.h"
#include "morse/own_keyer.h"
#include "morse/receiver.h"
#include "platform/linux/linux_main.h"
#include "program_run.h"
#include "screen/keyboard.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "telegraph/telegraph.h"
#include "testkit/key_timeline.h"
#include "testkit/morse_decoder.h"
#include "testkit/real_time.h"
#include "testkit/sound.h"

namespace {

using beeplo::testkit::monotonic_ns;
using beeplo::testkit::sleep_until_ns;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto s = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

// ---- The program in the pseudo-terminal: the receiver until Escape.

int child_program() {
  using namespace beeplo;
  platform::Machine& m = platform::machine();
  std::ofstream("origin") << monotonic_ns() - m.now() << "\n";
  settings = settings_default_values;
  settings.com_port = 1;
  const auto start_mode = m.display_mode();
  lines_set(1);
  screen_init();
  hooks_install(keyboard_handler);
  m.display_mode_set(platform::DisplayMode::text_80x25);
  screen_clear(attribute_normal);
  pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
  const char* chosen = std::getenv("BEEPLO_LATENCY_SCENE");
  const std::string scene = chosen != nullptr ? chosen : "receive";
  const char* wpm_text = std::getenv("BEEPLO_LATENCY_WPM");
  const int wpm = wpm_text != nullptr ? std::atoi(wpm_text) : 20;
  std::ofstream("ready") << "1\n";
  const double cpu_before = cpu_seconds();
  const std::int64_t wall_before = monotonic_ns();
  try {
    if (scene == "telegraph") {
      // The recorder's samples, without its page.
      tone_set(sidetone_divisor);
      const KeySidetone key_sidetone;
      morse.pending_key = 0;
      while (morse.pending_key != 27) telegraph_sample();
    } else if (scene == "hand") {
      OverReceiver receiver(wpm);
      for (;;) {
        if (key_poll() == 27) break;
        if (OverReceiver::key_down()) {
          receiver.poll();
          if (receiver.stop_key() == 27) break;
          continue;
        }
        trainer_wait(std::nullopt, std::nullopt, true);
      }
    } else {
      do {
        receive_run(200, 1);
      } while (morse.pending_key != 27);
    }
  } catch (const platform::ShutdownRequested&) {
  }
  std::ofstream("cpu") << cpu_seconds() - cpu_before << " "
                       << static_cast<double>(monotonic_ns() - wall_before) / 1e9 << "\n";
  hooks_remove();
  lines_set(0);
  m.display_mode_set(start_mode);
  return 0;
}

// ---- The bench.

struct Figures {
  std::size_t count = 0;
  double p50 = 0;
  double p99 = 0;
  double max = 0;
};

Figures figures_of(std::vector<double> values) {
  Figures f;
  f.count = values.size();
  if (values.empty()) return f;
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size()))) - 1;
    return values[std::min(i, values.size() - 1)];
  };
  f.p50 = at(0.50);
  f.p99 = at(0.99);
  f.max = values.back();
  return f;
}

void print(const char* what, const Figures& f) {
  std::printf("  %-44s %5zu   %6.3f  %6.3f  %6.3f\n", what, f.count, f.p50, f.p99, f.max);
}

struct TraceEdge {
  std::int64_t us = 0;
  bool on = false;
};

// The trace's key changes on COM1 and tone changes (a switch to the state
// already in effect, as tone_set's, is none).
void trace_read(const std::filesystem::path& path, std::vector<TraceEdge>& keys,
                std::vector<TraceEdge>& tones) {
  std::ifstream in(path);
  bool tone = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long us = 0;
    std::string event;
    if (!(words >> us >> event)) continue;
    if (event == "cts") {
      std::string port;
      int value = 0;
      if ((words >> port >> value) && port == "com1") keys.push_back({us, value == 1});
    } else if (event == "tone_on" || event == "tone_off") {
      const bool on = event == "tone_on";
      if (on != tone) tones.push_back({us, on});
      tone = on;
    }
  }
}

bool wait_for_file(const std::filesystem::path& path, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    if (std::filesystem::exists(path)) return true;
    ::usleep(10'000);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--child") {
    argv[1] = argv[0];
    return beeplo::platform::linux_main(argc - 1, argv + 1, child_program);
  }
  int repeat = 8;
  int wpm = 20;
  std::string scene = "receive";
  std::string priority = "fifo";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--wpm") wpm = std::clamp(std::atoi(argv[i + 1]), 5, 60);
    if (option == "--scene") scene = argv[i + 1];
    if (option == "--priority") priority = argv[i + 1];
  }
  if (scene != "receive" && scene != "telegraph" && scene != "hand") return 2;
  std::printf("%s, %d x \"PARIS \" at %d wpm\n", scene.c_str(), repeat, wpm);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  char pattern[] = "/tmp/beeplo-latency-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;

  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return 1;
  if (pid == 0) {
    if (chdir(pattern) != 0) _exit(126);
    if (priority != "fifo" && !beeplo::bench::priority_give_up()) _exit(126);
    if (priority == "usual" && !beeplo::bench::slice_refuse()) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("BEEPLO_LATENCY_SCENE", scene.c_str(), 1);
    setenv("BEEPLO_LATENCY_WPM", std::to_string(wpm).c_str(), 1);
    execl(self.c_str(), self.c_str(), "--child", "--audio", "wav:side.wav", "--trace", "trace",
          "--com1", "fifo:key", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::atomic<bool> output_done{false};
  std::thread reader([&] {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    output_done = true;
  });

  int status = 1;
  std::vector<std::int64_t> writes;
  if (wait_for_file(dir / "ready", 10)) {
    const int fd = ::open((dir / "key").c_str(), O_WRONLY);
    std::string text;
    for (int i = 0; i < repeat; ++i) text += "PARIS ";
    beeplo::testkit::Keying keying;
    keying.wpm = wpm;
    keying.element_jitter = 0.1;
    keying.gap_jitter = 0.1;
    keying.start = 300'000'000;
    const auto timeline = beeplo::testkit::key_text(text, keying);
    sched_param key_priority{};
    key_priority.sched_priority = 30;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &key_priority);
    const std::int64_t start = monotonic_ns();
    for (const beeplo::testkit::KeyEdge& e : timeline.edges) {
      sleep_until_ns(start + e.time);
      writes.push_back(monotonic_ns());
      if (::write(fd, e.down ? "1" : "0", 1) != 1) break;
    }
    ::close(fd);
    ::usleep(1'500'000);  // the last word decoded
    if (::write(master, "\x1b", 1) != 1) return 1;
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  close(master);
  reader.join();
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
    std::printf("the program did not run through (see %s)\n", dir.c_str());
    return 1;
  }

  std::int64_t origin = 0;
  std::ifstream(dir / "origin") >> origin;
  std::vector<TraceEdge> keys;
  std::vector<TraceEdge> tones;
  trace_read(dir / "trace", keys, tones);
  const beeplo::testkit::Sound sound = beeplo::testkit::read_wav(dir / "side.wav");
  const auto signal = beeplo::testkit::decode_tone(sound, 1193182.0 / 1331.0);
  std::printf(
      "%zu key edges written, %zu key changes and %zu tone changes traced, %zu tone "
      "edges in the WAV file\n\n",
      writes.size(), keys.size(), tones.size(), signal.edges.size());
  if (keys.size() != writes.size() || tones.size() != writes.size() ||
      signal.edges.size() != writes.size()) {
    std::printf("the edges do not pair up (see %s)\n", dir.c_str());
    return 1;
  }
  const auto ms_since_write = [&](std::int64_t machine_ns, std::size_t i) {
    return static_cast<double>(origin + machine_ns - writes[i]) / 1e6;
  };
  std::vector<double> to_sample;
  std::vector<double> down_inside;
  std::vector<double> down_starting;
  std::vector<double> up;
  std::vector<double> to_wav;
  const double half_edge_ms = 2.0;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    to_sample.push_back(ms_since_write(keys[i].us * 1000, i));
    const double tone = ms_since_write(tones[i].us * 1000, i);
    if (i % 2 == 1) {
      up.push_back(tone);
    } else {
      // A key-down after a gap of two units or less goes on a character.
      const bool inside =
          i > 0 && static_cast<double>(writes[i] - writes[i - 1]) < 2 * 1200e6 / wpm;
      (inside ? down_inside : down_starting).push_back(tone);
    }
    to_wav.push_back(ms_since_write(signal.edges[i].time, i) - half_edge_ms);
  }
  std::vector<double> all_tone = down_inside;
  all_tone.insert(all_tone.end(), down_starting.begin(), down_starting.end());
  all_tone.insert(all_tone.end(), up.begin(), up.end());
  std::printf("  from the fifo write (ms)                     edges     p50     p99     max\n");
  print("to the first key sample that sees it", figures_of(to_sample));
  print("to the tone's edge in the trace, every edge", figures_of(all_tone));
  print("  key-down inside a character", figures_of(down_inside));
  print("  key-down beginning a character", figures_of(down_starting));
  print("  key-up", figures_of(up));
  print("to the tone's edge in the WAV file", figures_of(to_wav));
  double cpu = 0;
  double wall = 0;
  std::ifstream(dir / "cpu") >> cpu >> wall;
  std::printf("\nCPU while receiving: %.2f %% of a core (%.1f s); scheduled: %s\n",
              100 * cpu / wall, wall, beeplo::bench::priority_of(dir / "trace").c_str());
  std::filesystem::remove_all(dir);
  status = 0;
  return status;
}
