/*
 * Turns queued commands into sound in two halves that share a lock-free queue and each signal's
 * done flag. On the program's side a signal is stored before its pointer is queued; on the
 * renderer's side it becomes a voice that reads the stored signal until `release` sets the flag,
 * and a later `hold` frees it. Rendering is split where a silence or a noise level applies, so
 * such a command acts between two spans. Voices and noise are added to what the buffer already
 * holds, and their oscillator, envelope and filter state carries over from span to span.
 */
#include "platform/linux/signal_mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/linux/sidetone.h"

namespace beeplo::platform {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;

double decibels(double db) { return std::pow(10.0, db / 20.0); }

// xorshift64*: white noise that is the same on every run.
double noise_sample(std::uint64_t& state) {
  // The state must not be 0, which these shifts would keep at 0 for good; from a nonzero seed they
  // cannot reach it.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  const std::uint64_t bits = state * 0x2545F4914F6CDD1Dull;
  // The top 53 bits fit a double exactly; scaled by 2 / 2^53 and moved down by 1, they run from -1
  // to just below 1.
  return static_cast<double>(bits >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

}  // namespace

HeldSignal* SignalStore::hold(KeyedSignal signal) {
  std::erase_if(held_, [](const std::unique_ptr<HeldSignal>& h) { return h->done.load(); });
  // Each signal has its own allocation, so the pointer given out stays valid while the vector
  // grows or drops others.
  held_.push_back(std::make_unique<HeldSignal>(std::move(signal)));
  return held_.back().get();
}

void SignalInbox::push(const SignalCommand& command) {
  if (queue_.push(command)) return;
  lost_.fetch_add(1);
  // The renderer will not see this signal, so it is marked done here; otherwise the store would
  // keep it for good.
  if (command.signal != nullptr) command.signal->done.store(true);
}

void SignalInbox::schedule(const KeyedSignal& signal) {
  SignalCommand command{SignalCommand::Kind::schedule, signal.start};
  command.signal = store_.hold(signal);
  push(command);
}

void SignalInbox::silence(Nanoseconds time) { push({SignalCommand::Kind::silence, time}); }

void SignalInbox::band_noise(Nanoseconds time, std::optional<double> level_db) {
  SignalCommand command{SignalCommand::Kind::noise, time};
  command.noise_on = level_db.has_value();
  // The 0 only fills the field: `apply` uses the level only when `noise_on` is set.
  command.noise_level_db = level_db.value_or(0);
  push(command);
}

SignalMixer::SignalMixer(double sample_rate, SoundShape shape)
    : sample_rate_(sample_rate),
      shape_(shape),
      edge_samples_(
          std::max(1, static_cast<int>(std::lround(sample_rate * sidetone_edge_seconds)))),
      envelope_(static_cast<std::size_t>(edge_samples_) + 1) {
  // Both ends are included, hence the extra entry: with 4 edge samples the steps are 0, 0.15, 0.5,
  // 0.85 and 1.
  for (int k = 0; k <= edge_samples_; ++k) {
    envelope_[static_cast<std::size_t>(k)] = static_cast<float>(
        0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / edge_samples_));
  }
  // A band-pass of constant peak gain around the sidetone's pitch.
  const double w0 =
      two_pi * pitch_shifted_hz(tone_frequency_hz(sidetone_initial_divisor), shape.pitch_shift_hz) /
      sample_rate;
  const double alpha = std::sin(w0) / (2 * noise_q);
  const double a0 = 1 + alpha;
  b0_ = alpha / a0;
  b2_ = -alpha / a0;
  a1_ = -2 * std::cos(w0) / a0;
  a2_ = (1 - alpha) / a0;
  // Its output's rms for the generator's noise, measured once over a second.
  std::uint64_t state = noise_state_;
  // The measurement uses a copy of the generator's state and its own filter memory, so the audible
  // noise still starts from the seed and from rest.
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, sum = 0;
  const auto count = static_cast<int>(sample_rate);
  for (int n = 0; n < count; ++n) {
    const double x = noise_sample(state);
    const double y = b0_ * x + b2_ * x2 - a1_ * y1 - a2_ * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    sum += y * y;
  }
  noise_unit_ = 1 / std::sqrt(sum / count);
}

SignalMixer::~SignalMixer() {
  for (std::size_t i = 0; i < voice_count_; ++i) release(voices_[i]);
}

void SignalMixer::release(Voice& voice) {
  // Nothing may be read through `held` after this store: the program's thread can free the signal
  // at once.
  if (voice.held != nullptr) voice.held->done.store(true);
  voice.held = nullptr;
}

void SignalMixer::mark_samples(Voice& voice) const {
  const std::vector<SignalMark>& marks = voice.held->signal.marks;
  if (voice.mark >= marks.size()) return;
  // Both edges are counted from the signal's start, not from the previous edge, so rounding does
  // not add up along the signal.
  voice.down = voice.start + sample_at(marks[voice.mark].down, sample_rate_);
  voice.up = voice.start + sample_at(marks[voice.mark].up, sample_rate_);
}

double SignalMixer::path_gain(const Voice& voice, std::int64_t sample) const {
  const KeyedSignal& signal = voice.held->signal;
  const double t = static_cast<double>(sample - voice.start) / sample_rate_;
  double gain = 1;
  if (signal.fading.depth_db > 0 && signal.fading.period > 0) {
    const double cycles = t * 1e9 / static_cast<double>(signal.fading.period) + signal.fading.phase;
    // The gain swings between 1 and the full depth: at 20 dB, a whole cycle gives 1 and half a
    // cycle gives -20 dB, or 0.1.
    gain = decibels(-signal.fading.depth_db * (1 - std::cos(two_pi * cycles)) / 2);
  }
  if (signal.flutter_hz > 0) {
    // Two paths, one of them moving: their sum swings quickly, unevenly.
    const double f = signal.flutter_hz;
    const double angle = two_pi * f * t + 0.6 * std::sin(two_pi * 0.31 * f * t);
    // This is the length of 1 plus a rotating 0.7, divided by its largest value 1.7, so the gain
    // stays between about 0.18 and 1.
    gain *= std::sqrt(1.49 + 1.4 * std::cos(angle)) / 1.7;
  }
  return gain;
}

void SignalMixer::take(const SignalCommand& command, std::int64_t start, std::int64_t here) {
  HeldSignal* held = command.signal;
  if (held == nullptr) return;
  // A signal takes a place as soon as its command is read, even if it starts much later.
  if (voice_count_ == voices_max) {
    held->done.store(true);
    ++dropped_signals_;
    return;
  }
  if (start < here) {
    ++late_signals_;
    // The marks are relative to the start, so moving it shifts the whole signal and keeps its
    // rhythm.
    start = here;
  }
  Voice voice;
  voice.held = held;
  voice.start = start;
  mark_samples(voice);
  voice.amplitude = sidetone_amplitude * shape_.gain * decibels(held->signal.level_db);
  const double w =
      two_pi * pitch_shifted_hz(held->signal.frequency_hz, shape_.pitch_shift_hz) / sample_rate_;
  voice.cos_step = std::cos(w);
  voice.sin_step = std::sin(w);
  voice.gain = path_gain(voice, start);
  voices_[voice_count_++] = voice;
}

void SignalMixer::apply(const SignalCommand& command) {
  switch (command.kind) {
    case SignalCommand::Kind::silence:
      // Only signals already taken are silenced; `render_add` reads no further command while a
      // silence waits, so those queued after it still sound.
      for (std::size_t i = 0; i < voice_count_; ++i) voices_[i].silenced = true;
      break;
    case SignalCommand::Kind::noise: {
      // A sine's rms is its amplitude over the square root of 2, so noise at 0 dB is as strong as
      // a steady tone at 0 dB.
      noise_target_ = command.noise_on ? sidetone_amplitude * shape_.gain / std::numbers::sqrt2 *
                                             decibels(command.noise_level_db)
                                       : 0;
      const double ramp = std::max(1.0, noise_ramp_seconds * sample_rate_);
      // The ramp starts from the present gain, so a change in the middle of an earlier ramp makes
      // no jump.
      noise_ramp_ = (noise_target_ - noise_gain_) / ramp;
      break;
    }
    case SignalCommand::Kind::schedule:
      break;
  }
}

void SignalMixer::render_span(std::span<float> out, std::int64_t first) {
  if (out.empty()) return;
  for (std::size_t i = 0; i < voice_count_;) {
    if (render_voice(voices_[i], out, first)) {
      ++i;
    } else {
      release(voices_[i]);
      // The last voice fills the gap and `i` stays put, so the moved voice is still rendered in
      // this span.
      voices_[i] = voices_[--voice_count_];
    }
  }
  if (noise_gain_ != 0 || noise_target_ != 0) noise_render(out);
}

bool SignalMixer::render_voice(Voice& v, std::span<float> out, std::int64_t first) {
  const std::vector<SignalMark>& marks = v.held->signal.marks;
  const auto end = first + static_cast<std::int64_t>(out.size());
  std::int64_t s = first;
  while (s < end) {
    if (!v.silenced) {
      // A loop, because several stretches may have ended by this sample.
      while (v.mark < marks.size() && s >= v.up) {
        ++v.mark;
        mark_samples(v);
      }
      v.gate = v.mark < marks.size() && s >= v.down;
    } else {
      v.gate = false;
    }
    if (!v.gate && v.level_step == 0) {
      // Silent until the next stretch: nothing to add.
      if (v.silenced || v.mark >= marks.size()) return false;
      // The phasor is reset so that the next stretch starts at a zero crossing. The gate is
      // closed, so `down` lies ahead and the loop advances.
      v.re = 1;
      v.im = 0;
      s = std::min(end, v.down);
      continue;
    }
    // Up to the next change of the gate, or the end of the block.
    std::int64_t until = end;
    if (v.gate) until = std::min(until, v.up);
    if (!v.gate && v.mark < marks.size() && !v.silenced) until = std::min(until, v.down);
    for (; s < until; ++s) {
      // The level moves one step per sample from wherever it is, so a stretch that begins during
      // the previous fall rises again without a click.
      if (v.gate && v.level_step < edge_samples_) {
        ++v.level_step;
      } else if (!v.gate && v.level_step > 0) {
        --v.level_step;
      }
      if (--v.control_left <= 0) {
        // The target lies one control interval ahead, and the gain reaches it in 32 equal steps
        // just as the next one is computed.
        const double target = path_gain(v, s + control_samples);
        v.gain_step = (target - v.gain) / control_samples;
        v.control_left = control_samples;
        // The phasor's length stays 1 however long the tone.
        const double length = std::hypot(v.re, v.im);
        v.re /= length;
        v.im /= length;
      }
      v.gain += v.gain_step;
      const float level = envelope_[static_cast<std::size_t>(v.level_step)];
      out[static_cast<std::size_t>(s - first)] +=
          static_cast<float>(v.amplitude * v.gain * v.im) * level;
      const double re = v.re * v.cos_step - v.im * v.sin_step;
      v.im = v.re * v.sin_step + v.im * v.cos_step;
      v.re = re;
      if (!v.gate && v.level_step == 0) {
        // The `break` skips the loop's own increment, and this sample is already rendered.
        ++s;
        break;
      }
    }
  }
  return true;
}

void SignalMixer::noise_render(std::span<float> out) {
  for (float& sample : out) {
    if (noise_ramp_ != 0) {
      noise_gain_ += noise_ramp_;
      if ((noise_ramp_ > 0 && noise_gain_ >= noise_target_) ||
          (noise_ramp_ < 0 && noise_gain_ <= noise_target_)) {
        // Landing exactly on the target matters at 0: `silent` and `render_span` compare the gain
        // with 0.
        noise_gain_ = noise_target_;
        noise_ramp_ = 0;
      }
    }
    const double x = noise_sample(noise_state_);
    const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    sample += static_cast<float>(noise_gain_ * noise_unit_ * y);
  }
}

float mix_limit(float x) {
  constexpr float knee = 0.9f;
  constexpr float room = 0.1f;
  const float size = std::fabs(x);
  if (size <= knee) return x;
  // The curve leaves the knee with slope 1, so there is no kink, and it stays within 1: an input
  // of 1.0 gives about 0.976.
  return std::copysign(knee + room * std::tanh((size - knee) / room), x);
}

}  // namespace beeplo::platform
