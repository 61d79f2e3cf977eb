// The whole-program soak for as long as asked: the real program on the
// simulated machine taking random keys, every check after every key (see
// soak/soak.h); reports the keys taken per second of real time.
//   beeplo_soak_bench [--keys N] [--seed S]   (default 1000000 keys, seed 1)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "soak.h"

int main(int argc, char** argv) {
  beeplo::soak::SoakOptions options;
  options.keys = 1'000'000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--keys") == 0) {
      options.keys = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      options.seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--keys N] [--seed S]\n", argv[0]);
      return 2;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  const beeplo::soak::SoakResult result = beeplo::soak::soak_run(options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "soak seed %llu: %llu keys in %.1f s: %.0f keys/s; %.0f s of virtual time, "
      "%llu runs of the program, %llu files saved\n",
      static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(result.keys),
      seconds, static_cast<double>(result.keys) / seconds, result.virtual_seconds,
      static_cast<unsigned long long>(result.runs), static_cast<unsigned long long>(result.saves));
  if (!result.failure.empty()) {
    std::printf("FAILED: %s\n", result.failure.c_str());
    return 1;
  }
  return 0;
}
