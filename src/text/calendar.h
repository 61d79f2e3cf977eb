// Dates and times of the trainers' files and screens, on the standard
// calendar (proleptic Gregorian, UTC): calendar seconds (since
// 1970-01-01T00:00:00Z) as text and back. Pure: the standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace beeplo::text {

// The parts of a moment.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const CivilTime&) const = default;
};
CivilTime civil_time_of(std::int64_t seconds);

// "YYYY-MM-DDTHH:MM:SSZ".
std::string time_text(std::int64_t seconds);
// "YYYY-MM-DDTHH:MM:SSZ" back (digits only); none for any other text or a
// day the calendar does not have (02-30).
std::optional<std::int64_t> time_read(std::string_view text);

}  // namespace beeplo::text
