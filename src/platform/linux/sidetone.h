// The sidetone: the speaker's tone turned into sound samples.
//
// The program switches the tone with events stamped on the machine's clock.
// A renderer turns them into a sine at the timer's frequency over the
// divisor, with raised-cosine edges so that keying does not click; each edge
// starts at the sample that belongs to its event's time, so the rhythm in
// the sound is exact to the sample however the output renders its buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace beeplo::platform {

inline constexpr int sidetone_sample_rate = 48000;
inline constexpr double sidetone_edge_seconds = 0.004;
inline constexpr float sidetone_amplitude = 0.5f;
// The divisor in effect before the program loads one.
inline constexpr std::uint16_t sidetone_initial_divisor = 1331;

// The tone's frequency for a timer divisor; 0 counts as 65536, as on the
// timer chip.
double tone_frequency_hz(std::uint16_t divisor);

// The sound is rendered at a pitch of the operator's choice: every
// frequency is moved by the same shift, so the signals keep their
// distances from the sidetone, and none goes below the lowest.
inline constexpr double rendered_lowest_hz = 100;
double pitch_shifted_hz(double frequency_hz, double pitch_shift_hz);
// The shift that puts the sidetone's divisor at a pitch.
double pitch_shift_for(double pitch_hz);

// How the sound is rendered: every frequency moved by the pitch shift, every
// level times the gain (the volume).
struct SoundShape {
  double pitch_shift_hz = 0;
  float gain = 1;
};

enum class ToneEventKind : std::uint8_t { divisor, on, off };

struct ToneEvent {
  Nanoseconds time = 0;
  ToneEventKind kind = ToneEventKind::off;
  std::uint16_t divisor = 0;
};

// The sample at which something at a time since the clock's start sounds,
// at a sample rate, with no latency.
std::int64_t sample_at(Nanoseconds time, double sample_rate);

// Turns tone switching into samples. An event applies from the next sample
// rendered: a tone switched on ramps up over the edge length from there, one
// switched off ramps down, and an edge that reverses a ramp still under way
// turns back from the level reached.
class SidetoneRenderer {
 public:
  // Every tone is rendered at its divisor's frequency and the sidetone's
  // level as the shape moves and scales them.
  explicit SidetoneRenderer(double sample_rate, SoundShape shape = {});

  void apply(const ToneEvent& event);
  void render(std::span<float> out);

  double sample_rate() const { return sample_rate_; }
  int edge_samples() const { return edge_samples_; }
  // The tone is off and its last edge has faded out.
  bool silent() const { return !gate_ && level_step_ == 0; }

 private:
  double sample_rate_;
  int edge_samples_;
  std::vector<float> envelope_;  // edge_samples_ + 1 levels, 0 to 1
  double phase_ = 0;             // in cycles, 0 to 1
  SoundShape shape_;
  double phase_step_;
  bool gate_ = false;
  int level_step_ = 0;  // 0 (silent) to edge_samples_ (full)
};

// A renderer fed from a stream of events that each know their sample: it
// renders a block at a time and holds back the first event that falls after
// the block. An event whose sample has already been rendered applies at the
// block's first sample and is counted late.
class SidetoneTrack {
 public:
  explicit SidetoneTrack(double sample_rate, SoundShape shape = {})
      : renderer_(sample_rate, shape) {}

  // Renders out, which starts at sample first. `next` gives the following
  // event (std::optional<ToneEvent>), `sample_of` its sample.
  template <typename Next, typename SampleOf>
  void render(std::span<float> out, std::int64_t first, Next&& next, SampleOf&& sample_of) {
    std::size_t done = 0;
    const auto end = first + static_cast<std::int64_t>(out.size());
    for (;;) {
      if (!held_) {
        const std::optional<ToneEvent> event = next();
        if (!event) break;
        held_.emplace(sample_of(*event), *event);
      }
      std::int64_t at = held_->first;
      const std::int64_t here = first + static_cast<std::int64_t>(done);
      if (at < here) {
        ++late_events_;
        at = here;
      }
      if (at >= end) break;
      renderer_.render(out.subspan(done, static_cast<std::size_t>(at - here)));
      done = static_cast<std::size_t>(at - first);
      renderer_.apply(held_->second);
      held_.reset();
    }
    renderer_.render(out.subspan(done));
  }

  std::uint64_t late_events() const { return late_events_; }
  const SidetoneRenderer& renderer() const { return renderer_; }

 private:
  SidetoneRenderer renderer_;
  std::optional<std::pair<std::int64_t, ToneEvent>> held_;
  std::uint64_t late_events_ = 0;
};

// Maps the machine's clock onto the samples of a live output stream.
//
// At every buffer the output reports the sample it is about to render, the
// time and how long that sample takes to reach the loudspeaker. From that the
// clock knows when each sample sounds, and places an event at the sample
// that sounds one constant latency after the event. The latency is settled
// over the first buffers (the longest delay seen plus one buffer plus a
// margin, so that an event never falls on samples already rendered) and is
// constant from then on, unless the output starts to hold more than it did
// then: an event that falls behind what is rendered raises the latency once
// by as much, so that the following ones are on time again. The sound card's
// own clock drifts against the
// machine's; the mapping follows it slowly, at most 100 us per second, so
// that the lengths of elements stay true to a small fraction of a sample.
class StreamClock {
 public:
  explicit StreamClock(double sample_rate);

  // At the start of a buffer of `count` samples from `first_sample` on.
  void observe(std::int64_t first_sample, std::int64_t count, Nanoseconds now,
               Nanoseconds output_delay);
  std::int64_t sample_of(Nanoseconds event_time) const;
  // The sample of an event that arrives while samples from
  // `first_unrendered` on are still to be rendered; one before it is late
  // (and raises the latency, once settled).
  std::int64_t place(Nanoseconds event_time, std::int64_t first_unrendered);

  bool settled() const { return observations_ >= settle_observations; }
  Nanoseconds latency() const { return latency_; }

  static constexpr int settle_observations = 32;
  static constexpr Nanoseconds margin = 1'500'000;
  static constexpr Nanoseconds jump_threshold = 50'000'000;
  static constexpr double slew_limit = 1e-4;
  static constexpr Nanoseconds max_latency = 250'000'000;

 private:
  double ns_per_sample_;
  Nanoseconds latency_ = 0;
  double offset_ = 0;  // when sample 0 sounds
  std::int64_t last_sample_ = 0;
  std::int64_t observations_ = 0;
  static constexpr std::size_t window = 64;
  std::array<double, window> recent_{};
};

}  // namespace beeplo::platform
