/*
 * Steps a 64-bit linear congruential state, scrambles its previous value into 32 bits, and redraws
 * where a range needs it.
 */
#include "callbook/call_random.h"

namespace beeplo::callbook {

CallRandom::CallRandom(std::uint64_t seed, std::uint64_t stream) : increment_((stream << 1u) | 1u) {
  next();
  state_ += seed;
  next();
}

std::uint32_t CallRandom::next() {
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<std::uint32_t>(old >> 59u);
  // The mask keeps the left shift below 32 when rotation is 0.
  return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
}

std::uint32_t CallRandom::below(std::uint32_t bound) {
  if (bound == 0) return 0;
  // Values under 2^32 mod bound would make the low results more likely.
  const std::uint32_t threshold = (0u - bound) % bound;
  // For bound 6 the threshold is 4, so values 0 to 3 are redrawn.
  for (;;) {
    const std::uint32_t value = next();
    if (value >= threshold) return value % bound;
  }
}

}  // namespace beeplo::callbook
