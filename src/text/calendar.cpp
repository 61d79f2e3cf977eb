/*
 * Converts between calendar seconds and UTC date and time, with the day arithmetic left to
 * std::chrono. Both directions split a moment into whole days since 1970 and the seconds within
 * the day. Text written for the years 0 to 9999 reads back to the same number; reading is strict
 * about the layout and gives no value rather than a corrected one.
 */
#include "text/calendar.h"

#include <chrono>
#include <cstdio>

namespace beeplo::text {

namespace {

constexpr std::int64_t day_seconds = 86400;

// Two or four digits as a number; none for anything else.
std::optional<int> digits_of(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

CivilTime civil_time_of(std::int64_t seconds) {
  std::int64_t days = seconds / day_seconds;
  std::int64_t in_day = seconds % day_seconds;
  // Division rounds toward zero, so a moment before 1970 needs the day below: -1 gives day 0 and
  // -1 s, which becomes day -1 and 86399 s, 1969-12-31 23:59:59.
  if (in_day < 0) {
    --days;
    in_day += day_seconds;
  }
  const std::chrono::year_month_day date{
      std::chrono::sys_days(std::chrono::days(static_cast<std::chrono::days::rep>(days)))};
  CivilTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(in_day / 3600);
  t.minute = static_cast<int>(in_day / 60 % 60);
  t.second = static_cast<int>(in_day % 60);
  return t;
}

std::string time_text(std::int64_t seconds) {
  const CivilTime t = civil_time_of(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::optional<std::int64_t> time_read(std::string_view t) {
  // The length is tested first, which keeps the indexing and the substr calls below in range.
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != 'Z') {
    return std::nullopt;
  }
  const auto y = digits_of(t.substr(0, 4));
  const auto mo = digits_of(t.substr(5, 2));
  const auto d = digits_of(t.substr(8, 2));
  const auto h = digits_of(t.substr(11, 2));
  const auto mi = digits_of(t.substr(14, 2));
  const auto s = digits_of(t.substr(17, 2));
  // No test for negative values is needed, as digits_of refuses a sign. A leap second, :60, is
  // refused too.
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*y),
                                         std::chrono::month(static_cast<unsigned>(*mo)),
                                         std::chrono::day(static_cast<unsigned>(*d))};
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return days * day_seconds + *h * 3600 + *mi * 60 + *s;
}

}  // namespace beeplo::text
