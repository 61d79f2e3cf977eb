// One libFuzzer target: the check named by BEEPLO_FUZZ_CHECK on each input.
// A failed check prints what broke and aborts, which libFuzzer reports as
// a crash with the input saved.
#include <cstdio>
#include <cstdlib>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    beeplo::fuzz::BEEPLO_FUZZ_CHECK(beeplo::fuzz::Bytes(data, size));
  } catch (const beeplo::fuzz::CheckFailed& failed) {
    std::fprintf(stderr, "check failed: %s\n", failed.what());
    std::abort();
  }
  return 0;
}
