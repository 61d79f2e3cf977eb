// Sound for the decoder's tests and for reading the program's WAV output:
// mono float samples at a sample rate, keyed tones rendered from key
// timelines, and WAV files through libsndfile.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "testkit/key_timeline.h"

namespace beeplo::testkit {

struct Sound {
  double sample_rate = 48000;
  std::vector<float> samples;  // time 0 is sample 0

  double seconds() const { return static_cast<double>(samples.size()) / sample_rate; }
};

// One keyed tone. Its envelope rises along a raised cosine over edge_ns from
// the first sample at or after each key-down and falls the same way from
// each key-up (turning back from the level reached when an edge comes
// before the last one has finished), as the program's sidetone does: the
// envelope passes half its level edge_ns / 2 after each key edge.
struct ToneSignal {
  std::vector<KeyEdge> edges;
  double frequency_hz = 700;
  double amplitude = 0.5;  // peak
  Nanoseconds edge_ns = 4 * ms;
};

struct Synthesis {
  double sample_rate = 48000;
  // White noise added over the whole sound: normal, this standard deviation.
  double noise_rms = 0;
  std::uint64_t noise_seed = 1;
  // Silence after the last edge has faded out.
  Nanoseconds tail_ns = 200 * ms;
};

// The signals mixed (added; nothing is clipped here) with the noise.
Sound synthesize(std::span<const ToneSignal> signals, const Synthesis& synthesis = {});
Sound synthesize(const ToneSignal& signal, const Synthesis& synthesis = {});

// A sound file as it is stored: its rate, channels and libsndfile format
// (SF_FORMAT_*), and its frames' samples, channels interleaved.
struct SoundFile {
  int sample_rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<float> samples;
};
// Nothing when the file cannot be read as sound.
std::optional<SoundFile> sound_file_read(const std::filesystem::path& path);

// Reads a sound file; several channels are mixed down to their mean.
// Throws std::runtime_error with libsndfile's message when it cannot.
Sound read_wav(const std::filesystem::path& path);

// Writes a mono 16-bit PCM WAV file, as the program's output is, samples
// clipped to [-1, 1]. Throws std::runtime_error when it cannot.
void write_wav(const std::filesystem::path& path, const Sound& sound);

}  // namespace beeplo::testkit
