/*
 * Checks the conversion between seconds since 1970 in UTC and text such as 1970-01-01T00:00:00Z in
 * both directions, and that the reader refuses text of any other shape or with a field out of
 * range.
 */
#include "text/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace beeplo::text {
namespace {

// Moments as text on the standard calendar, across leap days, centuries
// and before 1970, and back.
TEST(CalendarTest, MomentsAsTextAndBack) {
  struct Case {
    std::int64_t seconds;
    const char* time;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {951'782'400, "2000-02-29T00:00:00Z"},
      {4'107'542'399, "2100-02-28T23:59:59Z"},
      {4'107'542'400, "2100-03-01T00:00:00Z"},  // 2100 is no leap year
      {1'798'191'679, "2026-12-25T09:41:19Z"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(time_text(k.seconds), k.time);
    EXPECT_EQ(time_read(k.time), k.seconds) << k.time;
  }
  const CivilTime t = civil_time_of(1'798'191'679);
  EXPECT_EQ(t, (CivilTime{2026, 12, 25, 9, 41, 19}));
  // A step of a week plus 3601 s moves the hour, minute and second along with the date, so the
  // round trip over 800 days either side of 1970 meets many times of day and not just midnight.
  for (std::int64_t s = -86'400 * 800; s < 86'400 * 800; s += 86'400 * 7 + 3'601) {
    ASSERT_EQ(time_read(time_text(s)), s) << time_text(s);
  }
}

TEST(CalendarTest, AnythingElseIsNoMoment) {
  for (const char* bad :
       {"", "2026-12-25", "2026-12-25T09:41:19", "2026-12-25 09:41:19Z",
        "2026-02-30T09:41:19Z",  // no such day
        "2026-13-01T09:41:19Z", "2026-00-01T09:41:19Z", "2026-12-25T24:00:00Z",
        "2026-12-25T09:60:00Z", "2026-12-25T09:41:60Z", "-026-12-25T09:41:19Z",
        "2026-1a-25T09:41:19Z", "2026-+1-25T09:41:19Z", "2026-12-25T09:41:19Zx"}) {
    EXPECT_FALSE(time_read(bad)) << bad;
  }
}

}  // namespace
}  // namespace beeplo::text
