/*
 * Drives a SignalMixer with hand-made commands and checks the samples it renders, so no sound
 * device is needed. MixerRun collects schedule, silence and noise commands, then feeds them to a
 * mixer block by block. Command times go through sample_at at the fixed rate with no latency,
 * which lets the tests state where each sound must fall as plain sample numbers. What comes out is
 * measured for edges, pitch, peak and rms, or compared sample by sample with another render. The
 * last tests cover the limiter on its own, and the pitch and volume settings across both the mixer
 * and the sidetone track.
 */
#include "platform/linux/signal_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "platform/linux/sidetone.h"
#include "platform/linux/sidetone_output.h"
#include "testkit/tone_edges.h"

namespace beeplo::platform {
namespace {

using beeplo::testkit::crossing_frequency;
using beeplo::testkit::tone_edges;

// The literals 48000 and 48 (samples a millisecond) further down assume this rate is 48 kHz; they
// have to change with it.
constexpr double rate = sidetone_sample_rate;

// A time that falls on a sample (1/48 ms a sample).
constexpr Nanoseconds at_sample(std::int64_t n) { return n * 1'000'000'000 / 48000; }
constexpr Nanoseconds ms_ns(double n) { return static_cast<Nanoseconds>(n * 1e6); }

// Mark times count from `start`, not from zero: a start at sample 2400 with a mark from 0 to 4800
// keys samples 2400 to 7200. A level of 0 dB is the sidetone's own amplitude. Fading and flutter
// keep their defaults; a test that wants them sets them afterwards.
KeyedSignal signal_of(Nanoseconds start, std::vector<SignalMark> marks, double hz,
                      double level_db = 0) {
  KeyedSignal s;
  s.start = start;
  s.marks = std::move(marks);
  s.frequency_hz = hz;
  s.level_db = level_db;
  return s;
}

// Renders commands through a mixer in blocks of a given size; times map onto
// samples at the rate with no latency. Each command is handed over when the
// block that starts at or after `posted_at` (a sample) is rendered.
struct Posted {
  std::int64_t posted_at = 0;
  SignalCommand command;
};

// Add commands in rising order of posted_at, because render looks only at the front of the queue
// and a later one there holds back those behind it. Schedule everything before the first render:
// once signals are handed back, a further hold leaves them out of the store while posted_ still
// names them.
class MixerRun {
 public:
  // The signal lives in store_, a member, so that it outlasts the mixer that render creates and
  // drops.
  void schedule(std::int64_t posted_at, const KeyedSignal& s) {
    SignalCommand c{SignalCommand::Kind::schedule, s.start};
    c.signal = store_.hold(s);
    posted_.push_back({posted_at, c});
  }
  // The two times are independent: posted_at says when the mixer learns of the silence, `time`
  // when it takes effect.
  void silence(std::int64_t posted_at, Nanoseconds time) {
    posted_.push_back({posted_at, {SignalCommand::Kind::silence, time}});
  }
  // No level means noise off; the 0 dB then filled in is only a placeholder beside noise_on =
  // false.
  void noise(std::int64_t posted_at, Nanoseconds time, std::optional<double> level) {
    SignalCommand c{SignalCommand::Kind::noise, time};
    c.noise_on = level.has_value();
    c.noise_level_db = level.value_or(0);
    posted_.push_back({posted_at, c});
  }

  // Replays a fresh copy of the commands on each call, so one run can be rendered at several block
  // sizes. Pass `keep` to question the mixer afterwards; `shape` then has no effect, as the kept
  // mixer was built with its own.
  std::vector<float> render(std::size_t total, std::size_t block, SignalMixer* keep = nullptr,
                            SoundShape shape = {}) {
    SignalMixer own(rate, shape);
    SignalMixer& mixer = keep != nullptr ? *keep : own;
    // Starts as zeros, so that after render_add it holds the mixer's sound and nothing else.
    std::vector<float> out(total);
    std::deque<Posted> queue(posted_.begin(), posted_.end());
    for (std::size_t first = 0; first < total; first += block) {
      const std::size_t count = std::min(block, total - first);
      const auto first_sample = static_cast<std::int64_t>(first);
      mixer.render_add(
          std::span<float>(out.data() + first, count), first_sample,
          [&]() -> std::optional<SignalCommand> {
            // With blocks of 256, a command posted at 1000 is held back at the block from 768 and
            // taken at 1024. A render in one single block only ever asks at sample 0, so anything
            // posted later would not be handed over at all.
            if (queue.empty() || queue.front().posted_at > first_sample) return std::nullopt;
            const SignalCommand c = queue.front().command;
            queue.pop_front();
            return c;
          },
          [](Nanoseconds t) { return sample_at(t, rate); });
    }
    // Replaced rather than added to, so late() speaks of the last render.
    late_ = mixer.late_signals();
    return out;
  }
  std::uint64_t late() const { return late_; }
  SignalStore& store() { return store_; }

 private:
  SignalStore store_;
  std::vector<Posted> posted_;
  std::uint64_t late_ = 0;
};

// Needs at least one sample, since an empty span would divide zero by zero. Summing in double
// keeps the small squares from being lost over tens of thousands of samples.
double rms(std::span<const float> x) {
  double sum = 0;
  for (const float v : x) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

TEST(SignalMixer, EachStretchKeysAtItsSampleWithTheSidetonesEdgeAtItsPitchAndLevel) {
  MixerRun run;
  // Marks at times between samples; the signal's start falls on sample 2400.
  const std::vector<SignalMark> marks = {{0, at_sample(4800)},
                                         {at_sample(9600) + 7000, at_sample(19200) + 11000}};
  run.schedule(0, signal_of(at_sample(2400), marks, 700.0, -6.0));
  const std::vector<float> out = run.render(30000, 30000);
  for (int n = 0; n < 2400; ++n) ASSERT_EQ(out[n], 0.0f) << n;
  const double amplitude = sidetone_amplitude * std::pow(10.0, -6.0 / 20);
  const auto edges = tone_edges(out, rate, 700.0, amplitude);
  ASSERT_EQ(edges.size(), 4u);
  // tone_edges reports where the level passes one half. An edge of 4 ms is 192 samples and its
  // first sample is already one step up, so half level comes 95 samples after the start: 192 / 2 -
  // 1.
  const double half_edge = 48000 * sidetone_edge_seconds / 2 - 1;
  // The odd 7000 and 11000 ns are 0.336 and 0.528 of a sample. The nearest samples are 12000 and
  // 21601, off by 0.336 and 0.472, hence the tolerance of 0.55 below.
  const double expected[] = {2400, 2400 + 4800, 2400 + 9600 + 0.336, 2400 + 19200 + 0.528};
  for (std::size_t i = 0; i < 4; ++i) {
    // Each edge starts at the sample nearest its time.
    EXPECT_NEAR(edges[i].sample - half_edge, expected[i], 0.55) << i;
    EXPECT_EQ(edges[i].rising, i % 2 == 0) << i;
  }
  // Samples 3000 to 5999 lie after the first rise (done by 2592) and before the fall at 7200.
  const std::span<const float> steady(out.data() + 3000, 3000);
  EXPECT_NEAR(crossing_frequency(steady, rate), 700.0, 0.1);
  EXPECT_NEAR(*std::max_element(steady.begin(), steady.end()), amplitude, 1e-3);
}

TEST(SignalMixer, SignalsAddUpAndBlocksOfAnySizeRenderTheSameSamples) {
  const KeyedSignal a = signal_of(at_sample(500), {{0, ms_ns(60)}, {ms_ns(120), ms_ns(300)}}, 650);
  const KeyedSignal b =
      signal_of(at_sample(900), {{0, ms_ns(40)}, {ms_ns(80), ms_ns(240)}}, 1000, -10);
  MixerRun both;
  both.schedule(0, a);
  both.schedule(0, b);
  const std::vector<float> whole = both.render(20000, 20000);
  MixerRun only_a;
  only_a.schedule(0, a);
  MixerRun only_b;
  only_b.schedule(0, b);
  const std::vector<float> sum_a = only_a.render(20000, 20000);
  const std::vector<float> sum_b = only_b.render(20000, 20000);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    ASSERT_NEAR(whole[n], sum_a[n] + sum_b[n], 1e-6) << n;
  }
  // Equality is exact here: state carried from block to block must not depend on where blocks end.
  // Size 1 puts a boundary at every sample, and 63 does not divide 20000, so its last block is
  // short.
  for (const std::size_t block : {1, 63, 256, 4096}) {
    EXPECT_EQ(both.render(20000, block), whole) << block;
  }
}

TEST(SignalMixer, ASignalWhoseStartHasPassedSoundsWholeFromTheBlockAndCountsLate) {
  // The command is taken at the block from 1024, 544 samples after its due start. The whole signal
  // moves with it and ends at 3424 instead of 2880; cutting the missed part would fail the length
  // check.
  MixerRun run;
  // Handed over at sample 1024, due at sample 480.
  run.schedule(1024, signal_of(at_sample(480), {{0, at_sample(2400)}}, 800));
  const std::vector<float> out = run.render(8192, 256);
  EXPECT_EQ(run.late(), 1u);
  const auto edges = tone_edges(out, rate, 800, sidetone_amplitude);
  ASSERT_EQ(edges.size(), 2u);
  const double half_edge = 48000 * sidetone_edge_seconds / 2 - 1;
  EXPECT_NEAR(edges[0].sample - half_edge, 1024, 0.55);
  EXPECT_NEAR(edges[1].sample - edges[0].sample, 2400, 0.1) << "its length is kept";
}

TEST(SignalMixer, SilenceEndsWhatSoundsWithItsEdgeDropsWhatIsDueAndLeavesLaterSignals) {
  MixerRun run;
  run.schedule(0, signal_of(at_sample(1000), {{0, at_sample(20000)}}, 700));  // sounding
  run.schedule(0, signal_of(at_sample(12000), {{0, at_sample(2000)}}, 900));  // not yet due
  // Commands count in the order they are handed over, not by start time. The signals at 12000 and
  // 16000 both start after the silence at 6000, but only the first was already with the mixer by
  // then, so only that one is dropped.
  run.silence(0, at_sample(6000));
  run.schedule(6000, signal_of(at_sample(16000), {{0, at_sample(2000)}}, 1100));  // after it
  const std::vector<float> out = run.render(24000, 1000);
  const auto first = tone_edges(out, rate, 700, sidetone_amplitude);
  ASSERT_EQ(first.size(), 2u);
  const double half_edge = 48000 * sidetone_edge_seconds / 2 - 1;
  EXPECT_NEAR(first[1].sample - half_edge, 6000, 0.55) << "falls with the sidetone's edge";
  // Nothing from the edge's end to the later signal: the one due at 12000
  // never sounds.
  for (int n = 6000 + 192; n < 16000; ++n) ASSERT_EQ(out[n], 0.0f) << n;
  EXPECT_EQ(tone_edges(out, rate, 1100, sidetone_amplitude).size(), 2u);
  // Everything handed over is handed back: the store frees it all.
  KeyedSignal later = signal_of(0, {}, 500);
  // Counted after one more hold: a count of 1 means the three signals of the run are gone, the
  // dropped one included, and only this one is left.
  run.store().hold(later);
  EXPECT_EQ(run.store().held(), 1u);
}

TEST(SignalMixer, FadingSwingsTheLevelByItsDepthOnceAPeriod) {
  KeyedSignal s = signal_of(0, {{0, ms_ns(2000)}}, 750);
  s.fading = {12.0, ms_ns(1000), 0.0};
  MixerRun run;
  run.schedule(0, s);
  const std::vector<float> out = run.render(96000, 4096);
  const auto peak_near = [&](double seconds) {
    // The window is 400 samples about the given moment, some six periods at 750 Hz, so it is sure
    // to meet a crest while the fading hardly moves. Moments under 200 samples would wrap the
    // unsigned index.
    const auto from = static_cast<std::size_t>(seconds * rate) - 200;
    return *std::max_element(out.begin() + static_cast<std::ptrdiff_t>(from),
                             out.begin() + static_cast<std::ptrdiff_t>(from + 400));
  };
  // The level in dB follows -12 * (1 - cos(2 pi t)) / 2 with t in periods; dividing by 20 as well
  // gives the 40. At 0.1 s that is about -1.15 dB, a factor of 0.876; at 0.5 s it is the full -12
  // dB.
  EXPECT_NEAR(
      peak_near(0.1),
      sidetone_amplitude * std::pow(10.0, -12 * (1 - std::cos(0.2 * std::numbers::pi)) / 40), 0.01);
  EXPECT_NEAR(peak_near(0.5), sidetone_amplitude * std::pow(10.0, -12.0 / 20), 0.005);
  EXPECT_NEAR(peak_near(1.0), sidetone_amplitude, 0.005);
  EXPECT_NEAR(peak_near(1.5), sidetone_amplitude * std::pow(10.0, -12.0 / 20), 0.005);
}

TEST(SignalMixer, FlutterSwingsTheLevelQuicklyButNeverCutsTheTone) {
  KeyedSignal s = signal_of(0, {{0, ms_ns(1000)}}, 750);
  s.flutter_hz = 15;
  MixerRun run;
  run.schedule(0, s);
  const std::vector<float> out = run.render(48000, 4096);
  // Peaks over windows of two periods of the tone.
  double lowest = 1;
  double highest = 0;
  // One flutter swing at 15 Hz lasts 3200 samples, or 25 of these windows, so the peaks trace it
  // closely. The range 1000 to 47000 keeps the signal's own edges out, which would otherwise pass
  // for a deep swing.
  for (std::size_t from = 1000; from + 128 < 47000; from += 128) {
    const float peak = *std::max_element(out.begin() + static_cast<std::ptrdiff_t>(from),
                                         out.begin() + static_cast<std::ptrdiff_t>(from + 128));
    lowest = std::min<double>(lowest, peak);
    highest = std::max<double>(highest, peak);
  }
  EXPECT_GT(highest, 0.9 * sidetone_amplitude);
  EXPECT_LT(lowest, 0.35 * sidetone_amplitude);
  EXPECT_GT(lowest, 0.1 * sidetone_amplitude);
}

TEST(SignalMixer, BandNoiseComesAtItsLevelInThePassbandAndGoesWithARamp) {
  MixerRun run;
  run.noise(0, at_sample(4800), -10.0);
  run.noise(0, at_sample(96000), std::nullopt);
  SignalMixer mixer(rate);
  const std::vector<float> out = run.render(110000, 512, &mixer);
  for (int n = 0; n < 4800; ++n) ASSERT_EQ(out[n], 0.0f) << n;
  // The noise's rms against the sidetone's (amplitude / sqrt 2).
  const double level = rms(std::span<const float>(out.data() + 10000, 80000));
  EXPECT_NEAR(20 * std::log10(level / (sidetone_amplitude / std::sqrt(2.0))), -10.0, 0.3);
  // It rises over 20 ms, not at once.
  EXPECT_LT(rms(std::span<const float>(out.data() + 4800, 96)), level / 4);
  // The ramp down takes 20 ms, 960 samples, and must end at exact zero.
  for (std::size_t n = 96000 + 960; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0f) << n;
  EXPECT_TRUE(mixer.silent());
  // Its power lies around the sidetone's pitch, the receiver's passband.
  const double centre = tone_frequency_hz(sidetone_initial_divisor);
  // Mean power in two narrow bands, by the Goertzel sum over blocks.
  const auto band_power = [&](double hz) {
    // Blocks of 4800 samples make each band about 10 Hz wide, and summing 16 of them evens out the
    // noise's chance variation. The total is not divided by the number of blocks, since only
    // ratios between bands are compared.
    double total = 0;
    for (std::size_t from = 10000; from + 4800 <= 90000; from += 4800) {
      double re = 0, im = 0;
      for (std::size_t n = 0; n < 4800; ++n) {
        const double angle = 2 * std::numbers::pi * hz * static_cast<double>(n) / rate;
        re += out[from + n] * std::cos(angle);
        im += out[from + n] * std::sin(angle);
      }
      total += re * re + im * im;
    }
    return total;
  };
  EXPECT_GT(band_power(centre), 20 * band_power(100.0));
  EXPECT_GT(band_power(centre), 20 * band_power(5000.0));
}

TEST(SignalMixer, TheLimiterLeavesTheUsualRangeAloneAndKeepsLoudMixesInside) {
  for (const float x : {0.0f, 0.3f, -0.5f, 0.9f, -0.9f}) EXPECT_EQ(mix_limit(x), x);
  // Beyond 0.9 the result must stay between 0.9 and 1 with its sign kept. Only 1.2 is required to
  // stay strictly below 1; the larger inputs may reach it.
  for (const float x : {0.95f, 1.2f, 3.0f, -2.5f}) {
    EXPECT_LE(std::abs(mix_limit(x)), 1.0f);
    EXPECT_GT(std::abs(mix_limit(x)), 0.9f);
    EXPECT_EQ(std::signbit(mix_limit(x)), std::signbit(x));
  }
  EXPECT_LT(mix_limit(1.0f), mix_limit(1.1f)) << "it keeps rising";
  EXPECT_LT(mix_limit(1.2f), 1.0f);
}

// The pitch and volume chosen (--pitch, --volume), as the outputs render
// them: the sidetone at the pitch while the program still sets its
// divisor, a station 200 Hz above the divisor's tone still 200 Hz above
// the sidetone, both and the band noise at the level.
TEST(SoundShape, ThePitchMovesEverySignalAlikeAndTheVolumeScalesEveryLevel) {
  struct Case {
    std::optional<int> pitch_hz;
    int volume_percent;
    double sidetone_hz;
  };
  // In the second case the divisor's tone of 896.455 Hz is moved to 600, so the station at
  // 1096.455 Hz must be heard at 800, both with a peak of 0.25. Without a pitch the divisor's tone
  // stands.
  const Case cases[] = {
      {std::nullopt, 100, tone_frequency_hz(1331)},
      {600, 50, 600},
      {1500, 10, 1500},
      {300, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.pitch_hz.value_or(0) << " Hz, " << c.volume_percent << " %");
    const SoundShape shape = sound_shape_of({c.pitch_hz, c.volume_percent});
    const double level = 0.5 * c.volume_percent / 100.0;
    // The sidetone: on from 100 to 400 ms.
    SidetoneTrack track(rate, shape);
    std::vector<float> sidetone(500 * 48);
    const std::vector<ToneEvent> events = {{0, ToneEventKind::divisor, 1331},
                                           {ms_ns(100), ToneEventKind::on, 0},
                                           {ms_ns(400), ToneEventKind::off, 0}};
    std::size_t next = 0;
    track.render(
        sidetone, 0,
        [&]() -> std::optional<ToneEvent> {
          if (next == events.size()) return std::nullopt;
          return events[next++];
        },
        [](const ToneEvent& e) { return sample_at(e.time, rate); });
    // A station 200 Hz above the divisor's tone from 100 to 300 ms, and
    // the band noise from 400 ms on.
    MixerRun run;
    run.schedule(0, signal_of(ms_ns(100), {{0, ms_ns(200)}}, tone_frequency_hz(1331) + 200));
    run.noise(0, ms_ns(400), -20.0);
    const std::vector<float> mixed = run.render(1400 * 48, 480, nullptr, shape);

    const auto peak = [](std::span<const float> x) {
      float most = 0;
      for (const float v : x) most = std::max(most, std::abs(v));
      return most;
    };
    // Both windows start 50 ms after their tone comes on and end 50 ms before it goes off, so no
    // edge lowers or bends what is measured.
    const std::span<const float> steady_tone(sidetone.data() + 150 * 48, 200 * 48);
    const std::span<const float> steady_station(mixed.data() + 150 * 48, 100 * 48);
    EXPECT_NEAR(peak(steady_tone), level, 1e-6);
    EXPECT_NEAR(peak(steady_station), level, 1e-6);
    const std::span<const float> noise(mixed.data() + 800 * 48, 600 * 48);
    // At volume 0 there is no tone whose crossings could be counted, so exact silence is the last
    // thing checked.
    if (c.volume_percent == 0) {
      EXPECT_EQ(peak(noise), 0.0f);
      continue;
    }
    EXPECT_NEAR(testkit::crossing_frequency(steady_tone, rate), c.sidetone_hz, 1);
    EXPECT_NEAR(testkit::crossing_frequency(steady_station, rate), c.sidetone_hz + 200, 1);
    // The noise at the volume: its full level's times the gain.
    MixerRun full;
    full.noise(0, ms_ns(400), -20.0);
    // The same pitch shift with a gain of 1, so that only the volume differs. The match to 1e-6
    // also relies on each new mixer producing the same run of noise.
    const std::vector<float> full_noise =
        full.render(1400 * 48, 480, nullptr, {shape.pitch_shift_hz, 1});
    EXPECT_NEAR(rms(noise),
                shape.gain * rms(std::span<const float>(full_noise.data() + 800 * 48, 600 * 48)),
                1e-6);
    // Two silent renders would satisfy the comparison above; this rules that out. Even at 10 % the
    // noise has an rms of about 0.0035.
    EXPECT_GT(rms(noise), 0.001);
  }
}

}  // namespace
}  // namespace beeplo::platform
