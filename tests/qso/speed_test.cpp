/*
 * Checks the steps to a slower or faster speed, the speed a station takes for a slower operator,
 * and the conversions to a menu item and from a unit's length.
 */
#include "qso/speed.h"

#include <gtest/gtest.h>

namespace beeplo::qso {
namespace {

TEST(SpeedTest, StepsOfQrsQrqAndTheCourteousOperator) {
  struct Case {
    int wpm;
    int slower;
    int faster;
  };
  // At the ends a step changes nothing: 6 stays 6, 45 stays 45.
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
  // PARIS timing: 1200 / 60 ms = 20 wpm.
  EXPECT_DOUBLE_EQ(wpm_of_unit_ms(60), 20.0);
}

}  // namespace
}  // namespace beeplo::qso
