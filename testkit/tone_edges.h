// Reading a keyed tone of a known frequency back out of sound samples:
// where each of its edges is, and the frequency of a steady tone, found from
// the samples alone. For tests and benchmarks that check the program's
// sidetone sample by sample (the decoder in morse_decoder.h reads unknown
// tones and their text).
#pragma once

#include <span>
#include <vector>

namespace beeplo::testkit {

struct ToneEdge {
  double sample = 0;  // where the envelope passes half its full level
  bool rising = false;
};

// The edges of a keyed sine of a known frequency and full amplitude. The
// envelope is demodulated against the tone itself (in phase and in
// quadrature) and smoothed by three one-period means, a linear symmetric
// filter that takes out the carrier; so the half-level point of a symmetric
// edge stays where it is, a rise and a fall are found at the same point of
// their ramps, and the time between them is the keyed length.
std::vector<ToneEdge> tone_edges(std::span<const float> samples, double sample_rate,
                                 double frequency, double amplitude);

// Upward zero crossings per second over a stretch of samples (0 with fewer
// than two).
double crossing_frequency(std::span<const float> samples, double sample_rate);

}  // namespace beeplo::testkit
