// The whole program soaked in random keys on the simulated machine (a
// short run; bench/soak_bench.cpp runs long ones).
#include "soak.h"

#include <gtest/gtest.h>

namespace beeplo::soak {
namespace {

TEST(Soak, TheProgramTakesRandomKeysOnEveryScreenAndLeavesWithItsSettingsSaved) {
  const SoakResult result = soak_run({.seed = 1, .keys = 50000});
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(result.keys, 50000U);
  EXPECT_GE(result.runs, 1U);
  EXPECT_EQ(result.last_exit_status, 0);
  EXPECT_GE(result.saves, result.runs) << "each run saved its settings at least";
}

TEST(Soak, ASeedGivesTheSameRunAndAnotherSeedAnother) {
  const SoakResult first = soak_run({.seed = 7, .keys = 300});
  const SoakResult again = soak_run({.seed = 7, .keys = 300});
  const SoakResult other = soak_run({.seed = 8, .keys = 300});
  ASSERT_EQ(first.failure, "");
  EXPECT_EQ(first.fingerprint, again.fingerprint);
  EXPECT_EQ(first.virtual_seconds, again.virtual_seconds);
  EXPECT_NE(first.fingerprint, other.fingerprint);
}

}  // namespace
}  // namespace beeplo::soak
