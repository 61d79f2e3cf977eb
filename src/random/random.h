// The interactive trainers' pseudo-random numbers: SplitMix64 with integer
// mappings of its own, so that a seed replays the same pile-up or contact
// with every compiler and standard library, also in later versions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace beeplo {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // The next 64 random bits.
  std::uint64_t next();

  // Uniform in [0, n); 0 when n is 0. Unbiased: a draw in the short last
  // stretch of the 64-bit range is drawn again.
  std::uint64_t below(std::uint64_t n);

  // Uniform in [low, high]; low when high < low.
  int between(int low, int high);
  std::int64_t between(std::int64_t low, std::int64_t high);

  // True with the chance per_mille / 1000, or percent / 100.
  bool chance_per_mille(int per_mille);
  bool chance_percent(int percent);

  // An index drawn with the given weights (weights of 0 or less are never
  // drawn; all of them so: index 0).
  std::size_t weighted(std::initializer_list<int> weights);

  // One item of a container with size() and operator[].
  template <typename Items>
  const auto& pick(const Items& items) {
    return items[static_cast<std::size_t>(below(std::size(items)))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace beeplo
