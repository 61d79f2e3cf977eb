// The seed of the program's random runs in a test: BEEPLO_SEED of the
// test's own environment when it is set (to replay a failed run), else a
// new one. It is printed either way, so every run can be replayed:
//   BEEPLO_SEED=<printed number> ctest --preset default -R <test>
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

namespace beeplo::e2e {

inline std::uint64_t run_seed() {
  std::uint64_t seed = 0;
  if (const char* given = std::getenv("BEEPLO_SEED"); given != nullptr && *given != '\0') {
    seed = std::stoull(given);
  } else {
    std::random_device device;
    seed = (static_cast<std::uint64_t>(device()) << 32u) | device();
  }
  std::cout << "BEEPLO_SEED=" << seed << " (set it to replay this run)\n" << std::flush;
  return seed;
}

}  // namespace beeplo::e2e
