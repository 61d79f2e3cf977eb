/*
 * Steps a 64-bit state by a fixed amount and scrambles it into random bits. The bounded draws go
 * through below(), except the full 64-bit range, which takes next() directly. Arguments that leave
 * no choice, such as high <= low, return early without advancing the state.
 */
#include "random/random.h"

namespace beeplo {

std::uint64_t Random::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t Random::below(std::uint64_t n) {
  if (n == 0) return 0;
  // 2^64 mod n values at the top would come up once more often than the
  // rest: draw again when one of them comes.
  const std::uint64_t rejected = (0 - n) % n;
  // For n = 10, rejected is 6: draws of 0 to 5 are repeated, leaving a multiple of 10 values.
  std::uint64_t x = next();
  while (x < rejected) x = next();
  return x % n;
}

int Random::between(int low, int high) {
  if (high <= low) return low;
  // Widened before subtracting, because high - low can exceed int.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
  return static_cast<int>(low + static_cast<std::int64_t>(below(span)));
}

std::int64_t Random::between(std::int64_t low, std::int64_t high) {
  if (high <= low) return low;
  // Unsigned arithmetic wraps instead of overflowing; the full range's 2^64 becomes 0.
  const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
  if (span == 0) return static_cast<std::int64_t>(next());  // the whole range
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + below(span));
}

bool Random::chance_per_mille(int per_mille) {
  if (per_mille <= 0) return false;
  if (per_mille >= 1000) return true;
  return below(1000) < static_cast<std::uint64_t>(per_mille);
}

bool Random::chance_percent(int percent) {
  if (percent <= 0) return false;
  if (percent >= 100) return true;
  return below(100) < static_cast<std::uint64_t>(percent);
}

std::size_t Random::weighted(std::initializer_list<int> weights) {
  std::uint64_t total = 0;
  for (const int w : weights) total += w > 0 ? static_cast<std::uint64_t>(w) : 0;
  if (total == 0) return 0;
  std::uint64_t draw = below(total);
  std::size_t index = 0;
  for (const int w : weights) {
    if (w > 0) {
      // With weights 2, 0, 3 and a draw of 3: 3 is not below 2, so 1 remains; the 0 is passed
      // over, and 1 < 3 gives index 2.
      if (draw < static_cast<std::uint64_t>(w)) return index;
      draw -= static_cast<std::uint64_t>(w);
    }
    ++index;
  }
  return 0;
}

}  // namespace beeplo
