// Seeded pseudo-random numbers for test data that come out the same for a
// seed with every compiler and standard library (the standard library's
// distributions differ between implementations): xoshiro256** seeded
// through splitmix64, and normal deviates by Marsaglia's polar method with
// a logarithm of our own, in plain IEEE arithmetic.
#pragma once

#include <cstdint>

namespace beeplo::testkit {

class Random {
 public:
  explicit Random(std::uint64_t seed);

  std::uint64_t next();
  // Uniform in [0, 1), 53 bits.
  double uniform();
  // Uniform in [0, n); n > 0.
  std::uint64_t below(std::uint64_t n);
  // Normal, mean 0, standard deviation 1.
  double gaussian();

 private:
  std::uint64_t state_[4];
  double spare_ = 0;
  bool has_spare_ = false;
};

// The natural logarithm of a positive finite x, from frexp and a fixed
// series: the same bits wherever IEEE doubles are.
double natural_log(double x);

}  // namespace beeplo::testkit
