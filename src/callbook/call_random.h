// The callbook's own pseudo-random generator: PCG32 (64-bit state, 32-bit
// output) and an integer mapping of its own, so a seed draws the same calls
// with every compiler and standard library.
#pragma once

#include <cstdint>

namespace beeplo::callbook {

class CallRandom {
 public:
  // The stream selects one of 2^63 independent sequences for the same seed.
  explicit CallRandom(std::uint64_t seed, std::uint64_t stream = 0x5eed'ca11'b00cULL);

  std::uint32_t next();
  // Uniform in 0 .. bound - 1 (rejection, no modulo bias); 0 when bound is 0.
  std::uint32_t below(std::uint32_t bound);

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 1;
};

}  // namespace beeplo::callbook
