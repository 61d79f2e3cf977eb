#include "platform/linux/sidetone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <random>

#include "testkit/tone_edges.h"

namespace beeplo::platform {
namespace {

using beeplo::testkit::crossing_frequency;
using beeplo::testkit::tone_edges;

constexpr double rate = sidetone_sample_rate;

struct Placed {
  std::int64_t sample;
  ToneEvent event;
};

// Renders placed events through a track in blocks of a given size.
std::vector<float> render(const std::vector<Placed>& events, std::size_t total, std::size_t block,
                          std::uint64_t* late = nullptr) {
  SidetoneTrack track(rate);
  std::vector<float> out(total);
  std::size_t next = 0;
  std::vector<std::int64_t> samples;
  for (std::size_t first = 0; first < total; first += block) {
    const std::size_t count = std::min(block, total - first);
    track.render(
        std::span<float>(out.data() + first, count), static_cast<std::int64_t>(first),
        [&]() -> std::optional<ToneEvent> {
          if (next == events.size()) return std::nullopt;
          return events[next++].event;
        },
        [&](const ToneEvent& e) {
          // The event's own record says where it goes.
          for (const Placed& p : events) {
            if (p.event.time == e.time) return p.sample;
          }
          return std::int64_t{0};
        });
  }
  if (late != nullptr) *late = track.late_events();
  return out;
}

ToneEvent on_at(Nanoseconds t) { return {t, ToneEventKind::on, 0}; }
ToneEvent off_at(Nanoseconds t) { return {t, ToneEventKind::off, 0}; }

TEST(Sidetone, FrequencyIsTheTimerClockOverTheDivisor) {
  EXPECT_NEAR(tone_frequency_hz(1331), 896.455, 0.001);
  EXPECT_NEAR(tone_frequency_hz(0), 1193182.0 / 65536, 1e-9);
  for (const std::uint16_t divisor :
       {std::uint16_t{1331}, std::uint16_t{2386}, std::uint16_t{600}}) {
    SidetoneRenderer renderer(rate);
    renderer.apply({0, ToneEventKind::divisor, divisor});
    renderer.apply(on_at(0));
    std::vector<float> out(48000);
    renderer.render(out);
    const std::span<const float> steady(out.data() + 1000, out.size() - 1000);
    EXPECT_NEAR(crossing_frequency(steady, rate), tone_frequency_hz(divisor), 0.05) << divisor;
    EXPECT_NEAR(*std::max_element(steady.begin(), steady.end()), sidetone_amplitude, 0.001);
  }
}

TEST(Sidetone, EdgesStartAtTheirSampleWithARaisedCosineOfFourMilliseconds) {
  SidetoneRenderer renderer(rate);
  const int edge = renderer.edge_samples();
  EXPECT_EQ(edge, 192);
  // The tone switched on at sample 1000 and off at 5800 (100 ms later).
  const std::vector<Placed> events = {{1000, on_at(1)}, {5800, off_at(2)}};
  const std::vector<float> out = render(events, 8000, 8000);
  for (int n = 0; n < 1000; ++n) ASSERT_EQ(out[n], 0.0f) << n;
  for (int n = 5800 + edge; n < 8000; ++n) ASSERT_EQ(out[n], 0.0f) << n;
  // The signal divided by its carrier gives the envelope: a raised cosine
  // rising over the edge length from the on sample, falling from the off.
  const double w = 2 * std::numbers::pi * tone_frequency_hz(sidetone_initial_divisor) / rate;
  for (int n = 1000; n < 5800 + edge; ++n) {
    const double carrier = std::sin(w * (n - 1000));
    if (std::abs(carrier) < 0.3) continue;
    double expected = 1.0;
    if (n < 1000 + edge) expected = 0.5 - 0.5 * std::cos(std::numbers::pi * (n - 999) / edge);
    if (n >= 5800) expected = 0.5 - 0.5 * std::cos(std::numbers::pi * (edge - (n - 5799)) / edge);
    ASSERT_NEAR(out[n] / carrier / sidetone_amplitude, expected, 1e-3) << n;
  }
  // Read back from the samples alone, the keyed length is exact.
  const auto edges = tone_edges(out, rate, tone_frequency_hz(1331), sidetone_amplitude);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_NEAR(edges[0].sample, 1000 + edge / 2 - 1, 0.05);
  EXPECT_NEAR(edges[1].sample - edges[0].sample, 4800, 0.05);
}

TEST(Sidetone, BlocksOfAnySizeRenderTheSameSamples) {
  std::vector<Placed> events;
  std::int64_t at = 300;
  for (int i = 0; i < 40; ++i) {
    events.push_back({at, i % 2 == 0 ? on_at(i) : off_at(i)});
    at += 97 + 61 * (i % 5);  // some shorter than an edge, some across blocks
  }
  const std::vector<float> whole = render(events, 12000, 12000);
  for (const std::size_t block : {1, 63, 256, 1000}) {
    std::uint64_t late = 0;
    EXPECT_EQ(render(events, 12000, block, &late), whole) << block;
    EXPECT_EQ(late, 0u);
  }
}

TEST(Sidetone, AnEdgeReversingARampTurnsBackWithoutAJump) {
  // Off 50 samples into the rise: the level turns back down from there.
  const std::vector<float> out = render({{100, on_at(1)}, {150, off_at(2)}}, 600, 600);
  float largest_step = 0;
  for (std::size_t n = 1; n < out.size(); ++n) {
    largest_step = std::max(largest_step, std::abs(out[n] - out[n - 1]));
  }
  // The carrier alone moves up to A * 2 pi f / rate per sample at full level;
  // here the level stays far below full.
  EXPECT_LT(largest_step, 0.1 * sidetone_amplitude);
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.0f);
  for (std::size_t n = 200; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0f) << n;
}

TEST(Sidetone, AnEventBehindTheBlockAppliesAtItsStartAndCountsLate) {
  SidetoneTrack track(rate);
  std::vector<float> out(256);
  std::deque<ToneEvent> queue = {on_at(1)};
  const auto next = [&]() -> std::optional<ToneEvent> {
    if (queue.empty()) return std::nullopt;
    ToneEvent e = queue.front();
    queue.pop_front();
    return e;
  };
  track.render(out, 1000, next, [](const ToneEvent&) { return std::int64_t{900}; });
  EXPECT_EQ(track.late_events(), 1u);
  EXPECT_GT(std::abs(out[10]), 0.0f) << "the tone is on from the block's start";
}

// A live stream, simulated: the sound card's clock runs 80 ppm fast against
// the machine's, every buffer is handed over up to 2 ms late, and each
// reports the delay of its first sample to the loudspeaker as a card does.
TEST(Sidetone, StreamClockGivesEveryEventOneConstantLatency) {
  constexpr std::int64_t buffer = 256;
  constexpr double card_ns_per_sample = 1e9 / rate * (1.0 - 80e-6);
  constexpr Nanoseconds card_start = 37'000'000;
  constexpr Nanoseconds queued = 10'700'000;  // two buffers wait before the DAC
  const auto sounds_at = [&](double sample) { return card_start + sample * card_ns_per_sample; };

  std::mt19937 random(5);
  std::uniform_int_distribution<Nanoseconds> lateness(0, 2'000'000);
  std::uniform_int_distribution<Nanoseconds> spacing(20'000'000, 180'000'000);
  std::vector<Nanoseconds> event_times;
  for (Nanoseconds t = 500'000'000; t < 120'000'000'000; t += spacing(random)) {
    event_times.push_back(t);
  }

  StreamClock clock(rate);
  std::size_t next = 0;
  std::vector<std::pair<Nanoseconds, std::int64_t>> placed;
  int late = 0;
  for (std::int64_t first = 0; next < event_times.size(); first += buffer) {
    const double dac = sounds_at(static_cast<double>(first));
    const auto now = static_cast<Nanoseconds>(dac) - queued + lateness(random);
    clock.observe(first, buffer, now, static_cast<Nanoseconds>(dac) - now);
    for (; next < event_times.size() && event_times[next] <= now; ++next) {
      const std::int64_t sample = clock.place(event_times[next], first);
      if (sample < first) ++late;
      placed.emplace_back(event_times[next], sample);
    }
  }
  ASSERT_TRUE(clock.settled());
  EXPECT_EQ(late, 0) << "no event falls on samples already rendered";
  EXPECT_GT(clock.latency(), queued);
  EXPECT_LT(clock.latency(), queued + 2'000'000 + buffer * 1e9 / rate + StreamClock::margin + 1);
  // From tone event to sound, the same time for every event to a few
  // microseconds, although the card drifts 9.6 ms over the run.
  double least = 1e18;
  double most = -1e18;
  for (const auto& [time, sample] : placed) {
    const double delay = sounds_at(static_cast<double>(sample)) - static_cast<double>(time);
    least = std::min(least, delay);
    most = std::max(most, delay);
  }
  EXPECT_LT(most - least, 100'000.0) << least << " to " << most;
}

TEST(Sidetone, StreamClockFollowsAStreamThatLostTime) {
  constexpr std::int64_t buffer = 256;
  constexpr double ns_per_sample = 1e9 / rate;
  StreamClock clock(rate);
  Nanoseconds stall = 0;
  std::int64_t late = 0;
  for (std::int64_t first = 0; first < 48000 * 20; first += buffer) {
    if (first == 48000 * 10) stall = 200'000'000;  // an underrun: 200 ms lost
    const auto dac = static_cast<Nanoseconds>(static_cast<double>(first) * ns_per_sample) + stall;
    const Nanoseconds now = dac - 8'000'000;
    clock.observe(first, buffer, now, dac - now);
    if (clock.place(now, first) < first) ++late;
  }
  EXPECT_EQ(late, 0);
  const Nanoseconds t = 19'000'000'000 + stall;
  const double heard =
      static_cast<double>(clock.sample_of(t)) * ns_per_sample + static_cast<double>(stall);
  EXPECT_NEAR(heard - static_cast<double>(t), static_cast<double>(clock.latency()), 50'000.0);
}

// The output starts to hold 15 ms more than while the latency was settled
// (a sound server that enlarged its buffer): one event comes too late, the
// latency grows once to make room for it, and the rest are on time again.
TEST(Sidetone, StreamClockRaisesItsLatencyOnceWhenTheOutputHoldsMore) {
  constexpr std::int64_t buffer = 256;
  constexpr double ns_per_sample = 1e9 / rate;
  StreamClock clock(rate);
  int late = 0;
  Nanoseconds settled_latency = 0;
  std::vector<double> delays;  // from event to sound, after the first late one
  for (std::int64_t first = 0; first < 48000 * 20; first += buffer) {
    const auto dac = static_cast<Nanoseconds>(static_cast<double>(first) * ns_per_sample);
    const Nanoseconds held = first < 48000 * 10 ? 8'000'000 : 23'000'000;
    const Nanoseconds now = dac - held;
    clock.observe(first, buffer, now, dac - now);
    if (clock.settled() && settled_latency == 0) settled_latency = clock.latency();
    if (first % (buffer * 7) == 0) {  // an event every 37 ms
      const std::int64_t sample = clock.place(now, first);
      if (sample < first) {
        ++late;
      } else if (late > 0) {
        delays.push_back(static_cast<double>(sample) * ns_per_sample - static_cast<double>(now));
      }
    }
  }
  EXPECT_EQ(late, 1);
  // Enough for the output's new hold (23 ms), not much more.
  EXPECT_GT(settled_latency, 8'000'000);
  EXPECT_LT(settled_latency, 23'000'000);
  EXPECT_GE(clock.latency(), 23'000'000);
  EXPECT_LT(clock.latency(), 23'000'000 + 2 * StreamClock::margin +
                                 static_cast<Nanoseconds>(buffer * ns_per_sample));
  ASSERT_FALSE(delays.empty());
  EXPECT_LT(*std::max_element(delays.begin(), delays.end()) -
                *std::min_element(delays.begin(), delays.end()),
            50'000.0);
}

}  // namespace
}  // namespace beeplo::platform
