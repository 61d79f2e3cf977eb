/*
 * Renders key timelines into mono samples and moves samples to and from sound files through
 * libsndfile. synthesize sizes one buffer from the latest closing edge among the signals, add_tone
 * adds each tone into it, and noise goes on top. Of the two readers, sound_file_read keeps the
 * channels interleaved and answers a failed open with an empty optional, while read_wav averages
 * the channels and throws, as write_wav does.
 */
#include "testkit/sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "testkit/random.h"

namespace beeplo::testkit {
namespace {

// Rounds up, so an edge never acts before its time: at 48000 Hz, 1,000,000 ns is sample 48 and
// 1,000,001 ns is sample 49. Times before zero count as sample 0, which keeps a negative value out
// of the unsigned cast.
std::size_t first_sample_at(Nanoseconds time, double sample_rate) {
  if (time <= 0) return 0;
  return static_cast<std::size_t>(std::ceil(static_cast<double>(time) * sample_rate / 1e9));
}

void add_tone(const ToneSignal& signal, double sample_rate, std::vector<float>& out) {
  // At least one step, since the ramp divides by this count. 4 ms at 48000 Hz gives 192 steps and
  // a table of 193 levels, with one half at index 96.
  const auto edge_samples =
      std::max<long>(1, std::lround(static_cast<double>(signal.edge_ns) * sample_rate / 1e9));
  std::vector<double> envelope(static_cast<std::size_t>(edge_samples) + 1);
  for (std::size_t k = 0; k < envelope.size(); ++k) {
    envelope[k] = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) /
                                       static_cast<double>(edge_samples));
  }
  const double step = 2 * std::numbers::pi * signal.frequency_hz / sample_rate;
  long level = 0;  // 0 (silent) to edge_samples (full)
  bool gate = false;
  std::size_t next = 0;  // the next edge to apply
  for (std::size_t n = 0; n < out.size(); ++n) {
    // Edges must be in time order. When several fall on one sample they are applied together and
    // the last decides the gate.
    while (next < signal.edges.size() &&
           first_sample_at(signal.edges[next].time, sample_rate) <= n) {
      gate = signal.edges[next++].down;
    }
    // The level moves one table step per sample, so an edge that comes during a ramp turns it back
    // from where it stands.
    if (gate && level < edge_samples) ++level;
    if (!gate && level > 0) --level;
    if (level == 0) {
      if (next == signal.edges.size()) break;
      continue;
    }
    // The phase counts from sample 0, not from the key-down, so the separate elements are pieces
    // of one continuous sine.
    out[n] += static_cast<float>(signal.amplitude * envelope[static_cast<std::size_t>(level)] *
                                 std::sin(step * static_cast<double>(n)));
  }
}

}  // namespace

Sound synthesize(std::span<const ToneSignal> signals, const Synthesis& synthesis) {
  Nanoseconds last = 0;
  for (const ToneSignal& signal : signals) {
    if (!signal.edges.empty()) last = std::max(last, signal.edges.back().time + signal.edge_ns);
  }
  Sound sound{synthesis.sample_rate, {}};
  // A last edge at 1 s with a 4 ms ramp and a 200 ms tail gives 1.204 s, 57792 samples at 48000
  // Hz.
  sound.samples.assign(first_sample_at(last + synthesis.tail_ns, synthesis.sample_rate), 0.0f);
  for (const ToneSignal& signal : signals) add_tone(signal, synthesis.sample_rate, sound.samples);
  if (synthesis.noise_rms > 0) {
    Random random(synthesis.noise_seed);
    for (float& sample : sound.samples) {
      sample += static_cast<float>(synthesis.noise_rms * random.gaussian());
    }
  }
  return sound;
}

Sound synthesize(const ToneSignal& signal, const Synthesis& synthesis) {
  return synthesize(std::span<const ToneSignal>(&signal, 1), synthesis);
}

std::optional<SoundFile> sound_file_read(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return std::nullopt;
  SoundFile sound{info.samplerate, info.channels, info.format, {}};
  sound.samples.resize(static_cast<std::size_t>(info.frames) *
                       static_cast<std::size_t>(info.channels));
  const sf_count_t read = sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  // Fewer frames may arrive than the header announced; the unread rest is dropped.
  sound.samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
  return sound;
}

Sound read_wav(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    throw std::runtime_error("cannot read " + path.string() + ": " + sf_strerror(nullptr));
  }
  std::vector<float> frames(static_cast<std::size_t>(info.frames) *
                            static_cast<std::size_t>(info.channels));
  const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  Sound sound{static_cast<double>(info.samplerate), {}};
  const auto channels = static_cast<std::size_t>(info.channels);
  sound.samples.resize(static_cast<std::size_t>(read));
  for (std::size_t n = 0; n < sound.samples.size(); ++n) {
    double sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += frames[n * channels + c];
    sound.samples[n] = static_cast<float>(sum / static_cast<double>(channels));
  }
  return sound;
}

void write_wav(const std::filesystem::path& path, const Sound& sound) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::lround(sound.sample_rate));
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
  }
  // Without clipping, samples beyond full scale could wrap around in the conversion to 16 bits.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto count = static_cast<sf_count_t>(sound.samples.size());
  const bool written = sf_writef_float(file, sound.samples.data(), count) == count;
  // The message is copied before sf_close, which ends the handle it is asked from.
  const std::string error = written ? "" : sf_strerror(file);
  if (sf_close(file) != 0 || !written) {
    throw std::runtime_error("cannot write " + path.string() + ": " +
                             (error.empty() ? "closing failed" : error));
  }
}

}  // namespace beeplo::testkit
