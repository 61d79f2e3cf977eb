// The QSO trainer's own seeded generator. Every draw of a contact goes
// through it, so a contact replays exactly from its seed on every system
// (the distributions of the standard library differ between
// implementations, so none of them is used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace beeplo::qso {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  // The next 64 bits (SplitMix64).
  std::uint64_t next();
  // A number from 0 to n - 1, every one equally likely; 0 when n is 0.
  std::uint32_t below(std::uint32_t n);
  // A number from low to high, both included.
  int between(int low, int high);
  // True with the given chance in percent.
  bool chance(int percent);
  // An index drawn with the given weights (all zero: index 0).
  std::size_t weighted(std::initializer_list<int> weights);

  // One item of a container with size() and operator[].
  template <typename Items>
  const auto& pick(const Items& items) {
    return items[below(static_cast<std::uint32_t>(std::size(items)))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace beeplo::qso
