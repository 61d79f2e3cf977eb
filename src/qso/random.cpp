/*
 * Turns one 64-bit state into bounded numbers, percent chances and weighted picks; the draws all
 * come from next(), so the order of calls decides the results.
 */
#include "qso/random.h"

namespace beeplo::qso {

std::uint64_t Rng::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint32_t Rng::below(std::uint32_t n) {
  if (n == 0) return 0;
  // Draws that fall into the incomplete last block are drawn again, so that
  // every result is equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  std::uint64_t x = next();
  while (x >= limit) x = next();
  return static_cast<std::uint32_t>(x % n);
}

int Rng::between(int low, int high) {
  // No draw is taken here, so the sequence does not advance.
  if (high <= low) return low;
  return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
}

bool Rng::chance(int percent) { return static_cast<int>(below(100)) < percent; }

// A weight of zero or less counts as nothing but keeps its index: with {30, 0, 70} a draw of 40
// passes 30, leaves 10 and gives index 2.
std::size_t Rng::weighted(std::initializer_list<int> weights) {
  int total = 0;
  for (int w : weights) total += w > 0 ? w : 0;
  if (total <= 0) return 0;
  int draw = static_cast<int>(below(static_cast<std::uint32_t>(total)));
  std::size_t index = 0;
  for (int w : weights) {
    if (w > 0) {
      if (draw < w) return index;
      draw -= w;
    }
    ++index;
  }
  return 0;
}

}  // namespace beeplo::qso
