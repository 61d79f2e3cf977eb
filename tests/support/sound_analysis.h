// Reading keyed tones back out of sound samples: where each edge is, and the
// tone's frequency, found from the samples alone.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace beeplo::testing {

struct ToneEdge {
  double sample = 0;  // where the envelope passes half its full level
  bool rising = false;
};

namespace sound_analysis_detail {

// A moving mean over a window of `length` samples (not necessarily whole:
// the last sample counts with the fraction); out[n] averages from n on.
inline std::vector<double> box_mean(const std::vector<double>& v, double length) {
  const auto whole = static_cast<std::size_t>(length);
  const double part = length - static_cast<double>(whole);
  std::vector<double> prefix(v.size() + 1, 0.0);
  for (std::size_t i = 0; i < v.size(); ++i) prefix[i + 1] = prefix[i] + v[i];
  std::vector<double> out(v.size() > whole ? v.size() - whole : 0);
  for (std::size_t n = 0; n < out.size(); ++n) {
    out[n] = (prefix[n + whole] - prefix[n] + part * v[n + whole]) / length;
  }
  return out;
}

// Where box_mean's window is centred, from its first sample.
inline double box_centre(double length) {
  const auto whole = static_cast<double>(static_cast<std::size_t>(length));
  const double part = length - whole;
  return (whole * (whole - 1) / 2 + part * whole) / length;
}

}  // namespace sound_analysis_detail

// The edges of a keyed sine of a known frequency and full amplitude. The
// envelope is demodulated against the tone itself (in phase and in
// quadrature) and smoothed by three one-period means, a linear symmetric
// filter that takes out the carrier; so the half-level point of a symmetric
// edge stays where it is, a rise and a fall are found at the same point of
// their ramps, and the time between them is the keyed length.
inline std::vector<ToneEdge> tone_edges(std::span<const float> x, double sample_rate,
                                        double frequency, double amplitude) {
  using namespace sound_analysis_detail;
  std::vector<ToneEdge> edges;
  const double period = sample_rate / frequency;
  const double w = 2 * 3.14159265358979323846 * frequency / sample_rate;
  std::vector<double> in_phase(x.size());
  std::vector<double> quadrature(x.size());
  for (std::size_t n = 0; n < x.size(); ++n) {
    in_phase[n] = x[n] * std::cos(w * static_cast<double>(n));
    quadrature[n] = x[n] * std::sin(w * static_cast<double>(n));
  }
  for (int pass = 0; pass < 3; ++pass) {
    in_phase = box_mean(in_phase, period);
    quadrature = box_mean(quadrature, period);
  }
  const double centre = 3 * box_centre(period);
  bool high = false;
  bool armed = true;  // the envelope has gone past the far threshold since
  double previous = 0;
  for (std::size_t n = 0; n < in_phase.size(); ++n) {
    const double now = 2 * std::hypot(in_phase[n], quadrature[n]) / amplitude;
    if (!high && now < 0.25) armed = true;
    if (high && now > 0.75) armed = true;
    const bool up = n > 0 && !high && previous < 0.5 && now >= 0.5;
    const bool down = n > 0 && high && previous >= 0.5 && now < 0.5;
    if ((up || down) && armed) {
      const double fraction = (0.5 - previous) / (now - previous);
      edges.push_back({static_cast<double>(n - 1) + fraction + centre, up});
      high = up;
      armed = false;
    }
    previous = now;
  }
  return edges;
}

// Upward zero crossings per second over a stretch of samples.
inline double crossing_frequency(std::span<const float> x, double sample_rate) {
  std::optional<double> first;
  double last = 0;
  int crossings = 0;
  for (std::size_t n = 1; n < x.size(); ++n) {
    if (x[n - 1] < 0 && x[n] >= 0) {
      const double at = static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
      if (!first) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * sample_rate / (last - *first);
}

struct SoundFile {
  int sample_rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<float> samples;
};

inline std::optional<SoundFile> sound_file_read(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return std::nullopt;
  SoundFile sound{info.samplerate, info.channels, info.format, {}};
  sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  return sound;
}

}  // namespace beeplo::testing
