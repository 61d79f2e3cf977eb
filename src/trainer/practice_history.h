// The practice history: one line for every checked practice, kept in
// PRACTICE.LOG beside BEEPLO.INI, so that a learner sees how the copy goes
// from day to day. Pure: the standard library only.
//
//   2026-12-25T11:41:19Z wpm=20 extra=0 lesson=5 sent=150 copied=148 right=140 K=30/29 M=31/31 ...
//
// The date and time (UTC), the send speed in words per minute, the extra
// space, the Koch lesson (0: none), the characters sent, copied and right,
// then each character sent as character=sent/right. A line that does not
// read so is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trainer/koch_course.h"

namespace beeplo {

inline constexpr std::string_view practice_history_name = "PRACTICE.LOG";
// The file keeps this many practices, the newest.
inline constexpr std::size_t practice_history_most = 5000;

struct PracticeRecord {
  std::int64_t time = 0;  // calendar seconds
  int wpm = 0;
  int extra_space = 0;
  int lesson = 0;
  int sent = 0;
  int copied = 0;
  int right = 0;
  CharacterCounts counts{};
  int percent() const { return sent == 0 ? 0 : right * 100 / sent; }
  bool operator==(const PracticeRecord&) const = default;
};

// A record as its line (without the line end), and back.
std::string history_line(const PracticeRecord& record);
std::optional<PracticeRecord> history_line_read(std::string_view line);

// The records of a file's text, oldest first; `skipped` counts the lines
// that were not records (empty lines not counted).
std::vector<PracticeRecord> history_read(std::string_view text, int& skipped);

// The file's text for records, the newest practice_history_most.
std::string history_text(const std::vector<PracticeRecord>& records);

// The counts of the newest `sessions` records summed.
CharacterCounts recent_counts(const std::vector<PracticeRecord>& records, std::size_t sessions);

}  // namespace beeplo
