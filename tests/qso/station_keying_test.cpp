#include "qso/station_keying.h"

#include <gtest/gtest.h>

namespace beeplo::qso {
namespace {

// Farnsworth spacing: the characters at their speed, the gaps between
// them longer by the extra space (three times as much between words).
TEST(StationKeyingTest, ExtraSpaceLengthensOnlyTheGapsBetweenCharactersAndWords) {
  Transmission t;
  t.text = "EE T";
  t.wpm = 20;  // 60 ms a unit
  for (const int extra : {0, 2}) {
    t.extra_space = extra;
    const std::vector<platform::SignalMark> marks = station_marks(t);
    ASSERT_EQ(marks.size(), 3u);
    const std::int64_t unit = 60'000'000;
    EXPECT_EQ(marks[0].up - marks[0].down, unit);
    EXPECT_EQ(marks[1].down - marks[0].up, (3 + extra) * unit);
    EXPECT_EQ(marks[2].down - marks[1].up, (7 + 3 * extra) * unit);
    EXPECT_EQ(marks[2].up - marks[2].down, 3 * unit);
  }
}

}  // namespace
}  // namespace beeplo::qso
