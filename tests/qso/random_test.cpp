/*
 * Pins the first numbers of Rng for fixed seeds, checks that its draws stay in range and cover it,
 * and then checks the speed steps built for a contact. Each test makes its own generator, so the
 * tests don't depend on their order.
 */
#include "qso/random.h"

#include <gtest/gtest.h>

#include <array>

#include "qso/speed.h"

namespace beeplo::qso {
namespace {

// A contact replays from its seed, also in a later version of the program:
// the generator is SplitMix64 and must stay so.
TEST(RngTest, IsSplitMix64) {
  Rng rng(0);
  EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ULL);
  Rng other(1234567);
  EXPECT_EQ(other.next(), 0x599ED017FB08FC85ULL);
}

// 7000 draws over 7 values give about 1000 each, so 800 leaves room for chance. The fixed seed
// makes each run the same.
TEST(RngTest, DrawsEveryValueInRangeAndNoOther) {
  Rng rng(42);
  std::array<int, 7> seen{};
  for (int i = 0; i < 7000; ++i) {
    const int v = rng.between(3, 9);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 9);
    ++seen[static_cast<std::size_t>(v - 3)];
  }
  for (int count : seen) EXPECT_GT(count, 800);
  // An empty range gives 0.
  EXPECT_EQ(rng.below(0), 0u);
  EXPECT_EQ(rng.between(5, 5), 5);
  for (int i = 0; i < 200; ++i) {
    const std::size_t w = rng.weighted({0, 3, 0, 1});
    EXPECT_TRUE(w == 1 || w == 3) << "a weight of 0 is never drawn";
  }
  // With no weight above 0 the first index is returned.
  EXPECT_EQ(rng.weighted({0, 0}), 0u);
}

TEST(SpeedTest, StepsOfQrsQrqAndTheCourteousOperator) {
  struct Case {
    int wpm;
    int slower;
    int faster;
  };
  // The ends hold: 6 gets no slower and 45 no faster.
  const Case cases[] = {{20, 14, 24}, {6, 6, 8},    {8, 6, 10},
                        {30, 22, 35}, {45, 35, 45}, {21, 16, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wpm);
    EXPECT_EQ(speed_slower(c.wpm), c.slower);
    EXPECT_EQ(speed_faster(c.wpm), c.faster);
  }
  EXPECT_EQ(speed_courteous(25, 11.6), 12) << "far slower: the station comes down";
  EXPECT_EQ(speed_courteous(25, 18.0), 25) << "not far slower: it keeps its speed";
  EXPECT_EQ(speed_courteous(25, 0.0), 25) << "unknown (typed)";
  EXPECT_EQ(speed_courteous(10, 4.0), 6) << "never below the slowest step";
  EXPECT_EQ(speed_menu_item(6), 1);
  EXPECT_EQ(speed_menu_item(45), 16);
  EXPECT_DOUBLE_EQ(wpm_of_unit_ms(60), 20.0);
}

}  // namespace
}  // namespace beeplo::qso
