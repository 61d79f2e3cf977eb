// The cost of the pile-up's sound: the signals scheduled ahead and the band
// noise rendered as the audio callback renders them, in blocks of 256
// samples at 48 kHz, against the real time they last.
//
//   build/default/bench/beeplo_signal_mixer_bench
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/linux/signal_mixer.h"

using beeplo::platform::KeyedSignal;
using beeplo::platform::Nanoseconds;
using beeplo::platform::SignalCommand;
using beeplo::platform::SignalMixer;
using beeplo::platform::SignalStore;

namespace {

// `voices` stations keying at once for ten seconds (a dot-dash pattern at
// about 25 wpm), with fading and flutter, over band noise.
double cpu_share(int voices, bool noise) {
  constexpr double rate = 48000;
  constexpr Nanoseconds seconds = 1'000'000'000;
  SignalStore store;
  std::vector<SignalCommand> commands;
  for (int v = 0; v < voices; ++v) {
    KeyedSignal s;
    s.start = v * 7'000'000;
    for (Nanoseconds t = 0; t < 10 * seconds; t += 192'000'000) {
      s.marks.push_back({t, t + 48'000'000});
      s.marks.push_back({t + 96'000'000, t + 240'000'000 - 96'000'000});
    }
    s.frequency_hz = 600 + 60 * v;
    s.level_db = -3.0 * v;
    s.fading = {10, 3 * seconds, 0.1 * v};
    s.flutter_hz = v % 2 == 0 ? 12 : 0;
    SignalCommand c{SignalCommand::Kind::schedule, s.start};
    c.signal = store.hold(s);
    commands.push_back(c);
  }
  if (noise) {
    SignalCommand c{SignalCommand::Kind::noise, 0};
    c.noise_on = true;
    c.noise_level_db = -24;
    commands.push_back(c);
  }
  SignalMixer mixer(rate);
  std::vector<float> block(256);
  std::size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t total = static_cast<std::int64_t>(10 * rate);
  for (std::int64_t first = 0; first < total; first += 256) {
    std::fill(block.begin(), block.end(), 0.0f);
    mixer.render_add(
        block, first,
        [&]() -> std::optional<SignalCommand> {
          if (next == commands.size()) return std::nullopt;
          return commands[next++];
        },
        [&](Nanoseconds t) {
          return static_cast<std::int64_t>(static_cast<double>(t) * rate / 1e9);
        });
  }
  const double spent =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return spent / 10.0;
}

}  // namespace

int main() {
  std::printf("signals  noise  share of one core\n");
  for (const int voices : {0, 1, 4, 8, 16}) {
    for (const bool noise : {false, true}) {
      std::printf("%7d  %5s  %6.3f %%\n", voices, noise ? "yes" : "no",
                  100 * cpu_share(voices, noise));
    }
  }
}
