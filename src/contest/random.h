// The trainer's own pseudo-random generator and its mappings.
//
// Every run of a trainer replays exactly from its seed: the generator is
// SplitMix64 and the mappings onto ranges are our own (the standard
// library's distributions differ from one library to the next).
#pragma once

#include <cstdint>

namespace beeplo::contest {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // The next 64 random bits.
  std::uint64_t next();

  // Uniform in [0, n); 0 when n is 0. Unbiased (rejection of the short
  // last stretch).
  std::uint64_t below(std::uint64_t n);

  // Uniform in [low, high]; low when high < low.
  int between(int low, int high);
  std::int64_t between(std::int64_t low, std::int64_t high);

  // True with the chance per_mille / 1000.
  bool chance(int per_mille);

 private:
  std::uint64_t state_;
};

}  // namespace beeplo::contest
