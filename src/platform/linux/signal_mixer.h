// The signals scheduled ahead, rendered: several keyed tones, each with its
// pitch, level, fading and flutter, and band noise, added to the sidetone's
// samples in the same stream.
//
// The program's thread hands signals over in a `HeldSignal` that a
// `SignalStore` owns; the renderer (the audio callback, or the WAV file's
// rendering at the end) reads it and marks it done, and the store frees it
// on the program's thread later, so the renderer never allocates or frees.
// Commands reach the renderer in order through a lock-free queue, like the
// sidetone's events: a signal, a silence, a noise level.
//
// Each stretch of a signal starts and ends at its sample with the
// sidetone's raised-cosine edge; the signal's own times are kept exactly
// from its first sample on (the stream's mapping of the clock is taken once,
// at its start), so its rhythm is the one the program computed.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/keyed_signal.h"
#include "platform/linux/event_queue.h"
#include "platform/linux/sidetone.h"

namespace beeplo::platform {

struct HeldSignal {
  explicit HeldSignal(KeyedSignal s) : signal(std::move(s)) {}
  const KeyedSignal signal;
  // Set by the renderer once it will not read the signal again.
  std::atomic<bool> done{false};
};

// Owns the signals handed to a renderer. Only the program's thread calls it.
class SignalStore {
 public:
  // A signal to hand over; frees the ones the renderer is done with first.
  HeldSignal* hold(KeyedSignal signal);
  // How many are held now.
  std::size_t held() const { return held_.size(); }

 private:
  std::vector<std::unique_ptr<HeldSignal>> held_;
};

struct SignalCommand {
  enum class Kind : std::uint8_t { schedule, silence, noise };
  Kind kind = Kind::silence;
  // silence and noise: when; schedule: the signal's start.
  Nanoseconds time = 0;
  HeldSignal* signal = nullptr;
  bool noise_on = false;
  double noise_level_db = 0;
};

// The program's side of a renderer's signals: holds each signal and queues
// the commands in order. Only the program's thread calls it; the renderer
// pops. Nothing is lost quietly: a command that finds the queue full is
// dropped and counted (a signal's memory is given back).
class SignalInbox {
 public:
  void schedule(const KeyedSignal& signal);
  void silence(Nanoseconds time);
  void band_noise(Nanoseconds time, std::optional<double> level_db);
  std::optional<SignalCommand> pop() { return queue_.pop(); }
  std::uint64_t lost() const { return lost_.load(); }

 private:
  void push(const SignalCommand& command);

  SignalStore store_;
  EventQueue<SignalCommand, 1024> queue_;
  std::atomic<std::uint64_t> lost_{0};
};

class SignalMixer {
 public:
  // Signals held at once (scheduled and not yet over); more are dropped.
  static constexpr std::size_t voices_max = 64;
  // Control rate of the fading and the flutter, in samples.
  static constexpr int control_samples = 32;

  // Every signal, and the band noise's centre, moved by the shape's pitch
  // shift, and every level times its gain (sidetone.h).
  explicit SignalMixer(double sample_rate, SoundShape shape = {});
  ~SignalMixer();
  SignalMixer(const SignalMixer&) = delete;
  SignalMixer& operator=(const SignalMixer&) = delete;

  // Adds to `out`, which starts at sample `first`. `next` gives the
  // following command (std::optional<SignalCommand>), `sample_of` the
  // sample of a time. A silence or a noise level applies at its sample (at
  // the block's start when that has passed); a signal is taken at once, and
  // one whose start has passed sounds from the block's start, whole, and
  // counts late.
  template <typename Next, typename SampleOf>
  void render_add(std::span<float> out, std::int64_t first, Next&& next, SampleOf&& sample_of) {
    std::size_t done = 0;
    const auto end = first + static_cast<std::int64_t>(out.size());
    for (;;) {
      if (!held_) {
        const std::optional<SignalCommand> command = next();
        if (!command) break;
        if (command->kind == SignalCommand::Kind::schedule) {
          take(*command, sample_of(command->time), first + static_cast<std::int64_t>(done));
          continue;
        }
        held_.emplace(sample_of(command->time), *command);
      }
      std::int64_t at = std::max(held_->first, first + static_cast<std::int64_t>(done));
      if (at >= end) break;
      const auto here = first + static_cast<std::int64_t>(done);
      render_span(out.subspan(done, static_cast<std::size_t>(at - here)), here);
      done = static_cast<std::size_t>(at - first);
      apply(held_->second);
      held_.reset();
    }
    render_span(out.subspan(done), first + static_cast<std::int64_t>(done));
  }

  // Nothing sounds: no signal, no noise.
  bool silent() const { return voice_count_ == 0 && noise_gain_ == 0 && noise_target_ == 0; }
  std::uint64_t late_signals() const { return late_signals_; }
  std::uint64_t dropped_signals() const { return dropped_signals_; }
  double sample_rate() const { return sample_rate_; }

  // The band noise's passband and how fast its level follows a change.
  static constexpr double noise_q = 1.2;
  static constexpr double noise_ramp_seconds = 0.02;

 private:
  struct Voice {
    HeldSignal* held = nullptr;
    std::int64_t start = 0;  // the sample of the signal's time 0
    std::size_t mark = 0;    // the stretch now or next
    std::int64_t down = 0;   // its samples
    std::int64_t up = 0;
    bool gate = false;
    bool silenced = false;
    int level_step = 0;
    double amplitude = 0;
    double cos_step = 1, sin_step = 0;  // the oscillator's rotation per sample
    double re = 1, im = 0;              // its phasor
    double gain = 0, gain_step = 0;     // fading and flutter, interpolated
    int control_left = 0;
  };

  void take(const SignalCommand& command, std::int64_t start, std::int64_t here);
  void apply(const SignalCommand& command);
  void render_span(std::span<float> out, std::int64_t first);
  // Renders one voice into out; false once it is over.
  bool render_voice(Voice& voice, std::span<float> out, std::int64_t first);
  void mark_samples(Voice& voice) const;
  double path_gain(const Voice& voice, std::int64_t sample) const;
  void release(Voice& voice);
  void noise_render(std::span<float> out);

  double sample_rate_;
  SoundShape shape_;
  int edge_samples_;
  std::vector<float> envelope_;
  std::array<Voice, voices_max> voices_{};
  std::size_t voice_count_ = 0;
  std::optional<std::pair<std::int64_t, SignalCommand>> held_;
  std::uint64_t late_signals_ = 0;
  std::uint64_t dropped_signals_ = 0;

  // The band noise: white noise through a band-pass around the sidetone's
  // pitch (the receiver's passband), scaled to its level.
  std::uint64_t noise_state_ = 0x9E3779B97F4A7C15ull;
  double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
  double noise_unit_ = 1;  // makes the filtered noise's rms 1
  double noise_gain_ = 0;
  double noise_target_ = 0;
  double noise_ramp_ = 0;  // gain change per sample
};

// Keeps the mix inside the sample range: a soft knee above 0.9, so that
// several loud signals together do not clip hard. Identity below it.
float mix_limit(float x);

}  // namespace beeplo::platform
