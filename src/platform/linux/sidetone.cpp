/*
 * Renders a keyed sine wave and works out at which sample of a live stream an event belongs.
 * Events go through apply between calls to render, which walks a precomputed raised-cosine table
 * up while the gate is open and down once it is shut. StreamClock needs observe at each buffer
 * before place or sample_of, since both read the offset and latency it maintains. Neither class
 * takes a lock, so an instance must not be used from two threads at once.
 */
#include "platform/linux/sidetone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace beeplo::platform {

double tone_frequency_hz(std::uint16_t divisor) {
  const double count = divisor == 0 ? 65536.0 : static_cast<double>(divisor);
  return static_cast<double>(timer_clock_hz) / count;
}

double pitch_shifted_hz(double frequency_hz, double pitch_shift_hz) {
  return std::max(rendered_lowest_hz, frequency_hz + pitch_shift_hz);
}

double pitch_shift_for(double pitch_hz) {
  return pitch_hz - tone_frequency_hz(sidetone_initial_divisor);
}

std::int64_t sample_at(Nanoseconds time, double sample_rate) {
  return std::llround(static_cast<double>(time) * sample_rate / 1e9);
}

SidetoneRenderer::SidetoneRenderer(double sample_rate, SoundShape shape)
    : sample_rate_(sample_rate),
      edge_samples_(
          std::max(1, static_cast<int>(std::lround(sample_rate * sidetone_edge_seconds)))),
      envelope_(static_cast<std::size_t>(edge_samples_) + 1),
      shape_(shape),
      phase_step_(
          pitch_shifted_hz(tone_frequency_hz(sidetone_initial_divisor), shape.pitch_shift_hz) /
          sample_rate) {
  // At 48000 Hz the 0.004 s edge is 192 steps, so the table has 193 entries: 0 at k = 0, 0.5 at 96
  // and 1 at 192.
  for (int k = 0; k <= edge_samples_; ++k) {
    envelope_[static_cast<std::size_t>(k)] = static_cast<float>(
        0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / edge_samples_));
  }
}

void SidetoneRenderer::apply(const ToneEvent& event) {
  switch (event.kind) {
    case ToneEventKind::divisor:
      // phase_ is left alone, so a new divisor during a tone changes the pitch without a jump in
      // the wave.
      phase_step_ =
          pitch_shifted_hz(tone_frequency_hz(event.divisor), shape_.pitch_shift_hz) / sample_rate_;
      break;
    case ToneEventKind::on:
      gate_ = true;
      break;
    case ToneEventKind::off:
      gate_ = false;
      break;
  }
}

void SidetoneRenderer::render(std::span<float> out) {
  std::size_t i = 0;
  while (i < out.size()) {
    if (silent()) {
      // Each tone starts at the same phase, so equal elements sound alike.
      phase_ = 0;
      // The gate cannot change within a call, so the rest of the block is silent too.
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), 0.0f);
      return;
    }
    if (gate_ && level_step_ < edge_samples_) {
      ++level_step_;
    } else if (!gate_ && level_step_ > 0) {
      --level_step_;
    }
    const float level = envelope_[static_cast<std::size_t>(level_step_)];
    out[i++] = sidetone_amplitude * shape_.gain * level *
               static_cast<float>(std::sin(2.0 * std::numbers::pi * phase_));
    phase_ += phase_step_;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
}

StreamClock::StreamClock(double sample_rate) : ns_per_sample_(1e9 / sample_rate) {}

void StreamClock::observe(std::int64_t first_sample, std::int64_t count, Nanoseconds now,
                          Nanoseconds output_delay) {
  const double sounds_at = static_cast<double>(now + output_delay);
  const double offset = sounds_at - static_cast<double>(first_sample) * ns_per_sample_;
  recent_[static_cast<std::size_t>(observations_) % window] = offset;
  // Counts only the slots already written; the zeros in the others could pass for the minimum.
  const auto filled = static_cast<std::size_t>(std::min<std::int64_t>(observations_ + 1, window));
  // A buffer that is handed over late shows a later offset than the truth;
  // the earliest of the recent ones is the best estimate.
  const double estimate = *std::min_element(recent_.begin(), recent_.begin() + filled);
  if (!settled()) {
    const auto buffer = static_cast<Nanoseconds>(static_cast<double>(count) * ns_per_sample_);
    // A 10 ms delay and 480 samples at 48000 Hz give 10 + 10 + 1.5 = 21.5 ms.
    latency_ = std::max(latency_, output_delay + buffer + margin);
    offset_ = estimate;
  } else {
    const double difference = estimate - offset_;
    if (std::abs(difference) > static_cast<double>(jump_threshold)) {
      offset_ = estimate;  // the output lost or gained time (an underrun)
    } else {
      // 480 samples at 48000 Hz last 10 ms, so the offset moves by at most 1 us. first_sample must
      // not run backwards, as clamp needs a step of at least 0.
      const double step =
          slew_limit * static_cast<double>(first_sample - last_sample_) * ns_per_sample_;
      offset_ += std::clamp(difference, -step, step);
    }
  }
  last_sample_ = first_sample;
  ++observations_;
}

std::int64_t StreamClock::sample_of(Nanoseconds event_time) const {
  return std::llround((static_cast<double>(event_time + latency_) - offset_) / ns_per_sample_);
}

std::int64_t StreamClock::place(Nanoseconds event_time, std::int64_t first_unrendered) {
  const std::int64_t sample = sample_of(event_time);
  if (sample < first_unrendered && settled()) {
    const auto behind =
        static_cast<Nanoseconds>(static_cast<double>(first_unrendered - sample) * ns_per_sample_);
    // The late event keeps the sample computed above; only later ones gain. Being 96 samples
    // behind at 48000 Hz adds 2 + 1.5 = 3.5 ms, up to the cap.
    latency_ = std::min(max_latency, latency_ + behind + margin);
  }
  return sample;
}

}  // namespace beeplo::platform
