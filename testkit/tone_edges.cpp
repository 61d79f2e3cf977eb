/*
 * Measures a tone from its samples: the places where its keying crosses half level, and the
 * frequency of a steady one. tone_edges multiplies the samples by a cosine and a sine of the known
 * frequency, smooths both products with box_mean, and looks for half-level crossings in their
 * combined magnitude. box_centre supplies the shift that puts those crossings back on the time
 * scale of the input.
 */
#include "testkit/tone_edges.h"

#include <cmath>
#include <cstddef>
#include <optional>

namespace beeplo::testkit {

namespace {

// A moving mean over a window of `length` samples (not necessarily whole:
// the last sample counts with the fraction); out[n] averages from n on.
std::vector<double> box_mean(const std::vector<double>& v, double length) {
  // A 700 Hz period at 48000 Hz is about 68.57 samples: 68 whole ones and 0.57 of the next. Prefix
  // sums make the cost per mean independent of the window. Input no longer than the whole part
  // gives an empty result.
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
double box_centre(double length) {
  // The weighted mean position in the window: for length 2.5 the weights 1, 1, 0.5 at 0, 1, 2 give
  // 2 / 2.5 = 0.8.
  const auto whole = static_cast<double>(static_cast<std::size_t>(length));
  const double part = length - whole;
  return (whole * (whole - 1) / 2 + part * whole) / length;
}

}  // namespace

std::vector<ToneEdge> tone_edges(std::span<const float> samples, double sample_rate,
                                 double frequency, double amplitude) {
  std::vector<ToneEdge> edges;
  const double period = sample_rate / frequency;
  const double w = 2 * 3.14159265358979323846 * frequency / sample_rate;
  std::vector<double> in_phase(samples.size());
  std::vector<double> quadrature(samples.size());
  for (std::size_t n = 0; n < samples.size(); ++n) {
    in_phase[n] = samples[n] * std::cos(w * static_cast<double>(n));
    quadrature[n] = samples[n] * std::sin(w * static_cast<double>(n));
  }
  for (int pass = 0; pass < 3; ++pass) {
    in_phase = box_mean(in_phase, period);
    quadrature = box_mean(quadrature, period);
  }
  // box_mean looks forward from n, so the three passes together place a reading this far early.
  const double centre = 3 * box_centre(period);
  bool high = false;
  bool armed = true;  // the envelope has gone past the far threshold since
  double previous = 0;
  for (std::size_t n = 0; n < in_phase.size(); ++n) {
    // Averaging a sine against its own carrier leaves half its amplitude; the 2 restores it, and
    // full level becomes 1.
    const double now = 2 * std::hypot(in_phase[n], quadrature[n]) / amplitude;
    // Hysteresis: after an edge the envelope must pass 0.25 or 0.75 on the far side before another
    // counts, so ripple around 0.5 adds no edges.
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

double crossing_frequency(std::span<const float> samples, double sample_rate) {
  std::optional<double> first;
  double last = 0;
  int crossings = 0;
  for (std::size_t n = 1; n < samples.size(); ++n) {
    if (samples[n - 1] < 0 && samples[n] >= 0) {
      // Linear interpolation: samples -1 and 3 cross a quarter of the way from n - 1 to n.
      const double at = static_cast<double>(n - 1) + samples[n - 1] / (samples[n - 1] - samples[n]);
      if (!first) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // The crossings enclose one period fewer than their number: 701 of them spanning 48000 samples
  // at 48000 Hz make 700 Hz.
  return (crossings - 1) * sample_rate / (last - *first);
}

}  // namespace beeplo::testkit
