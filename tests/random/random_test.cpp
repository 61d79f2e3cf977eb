/*
 * Pins the numbers of Random for fixed seeds and checks how it maps them onto ranges, chances,
 * weights and picks. The statistical checks use fixed seeds and wide margins, so they give the
 * same result on each run.
 */
#include "random/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <set>

namespace beeplo {
namespace {

// A pile-up or a contact replays from its seed, also in a later version of
// the program: the generator is SplitMix64 and must stay so.
TEST(RandomTest, IsSplitMix64SoEveryBuildReplaysTheSameRun) {
  Random random(0);
  EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
  EXPECT_EQ(random.next(), 0x06C45D188009454FULL);
  Random other(1234567);
  EXPECT_EQ(other.next(), 0x599ED017FB08FC85ULL);
}

TEST(RandomTest, MapsOntoRangesInsideTheirBoundsAndReachesBothEnds) {
  Random random(42);
  std::array<int, 7> seen{};
  for (int i = 0; i < 7000; ++i) {
    const int value = random.between(-3, 3);
    ASSERT_GE(value, -3);
    ASSERT_LE(value, 3);
    ++seen[static_cast<std::size_t>(value + 3)];
  }
  // 7000 draws over 7 values average 1000 each.
  for (const int count : seen) EXPECT_GT(count, 800);
  EXPECT_EQ(random.between(5, 5), 5);
  // A range given the wrong way round yields its first bound.
  EXPECT_EQ(random.between(5, 2), 5);
  EXPECT_EQ(random.below(0), 0U);
  // The widest ranges, without overflow.
  constexpr int int_min = std::numeric_limits<int>::min();
  constexpr int int_max = std::numeric_limits<int>::max();
  std::set<bool> signs;
  // The span of 2^32 values doesn't fit an int. Seeing both signs shows that the draws aren't
  // stuck in one half.
  for (int i = 0; i < 64; ++i) signs.insert(random.between(int_min, int_max) < 0);
  EXPECT_EQ(signs.size(), 2U);
  constexpr std::int64_t wide_min = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t wide_max = std::numeric_limits<std::int64_t>::max();
  // The result doesn't matter: the call must merely cope with 2^64 values, a count that 64 bits
  // can't hold.
  random.between(wide_min, wide_max);
}

TEST(RandomTest, ChancesAndWeights) {
  Random random(7);
  EXPECT_FALSE(random.chance_per_mille(0));
  EXPECT_TRUE(random.chance_per_mille(1000));
  // A chance below 0 counts as none.
  EXPECT_FALSE(random.chance_percent(-5));
  EXPECT_TRUE(random.chance_percent(100));
  int per_mille_hits = 0;
  int percent_hits = 0;
  for (int i = 0; i < 10000; ++i) {
    per_mille_hits += random.chance_per_mille(250) ? 1 : 0;
    percent_hits += random.chance_percent(70) ? 1 : 0;
  }
  // 250 per mille of 10000 is 2500; the margin of 200 is over four standard deviations.
  EXPECT_NEAR(per_mille_hits, 2500, 200);
  EXPECT_NEAR(percent_hits, 7000, 200);
  for (int i = 0; i < 200; ++i) {
    const std::size_t w = random.weighted({0, 3, -2, 1});
    EXPECT_TRUE(w == 1 || w == 3) << "a weight of 0 or less is never drawn";
  }
  EXPECT_EQ(random.weighted({0, 0}), 0U);
  const std::array<int, 3> items = {4, 5, 6};
  std::set<int> picked;
  for (int i = 0; i < 100; ++i) picked.insert(random.pick(items));
  EXPECT_EQ(picked, (std::set<int>{4, 5, 6}));
}

}  // namespace
}  // namespace beeplo
