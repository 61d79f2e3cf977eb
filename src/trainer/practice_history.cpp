#include "trainer/practice_history.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace beeplo {

namespace {

constexpr std::int64_t day_seconds = 86400;

bool number_read(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty() && value >= 0;
}

// YYYY-MM-DDTHH:MM:SSZ as calendar seconds.
std::optional<std::int64_t> time_read(std::string_view text) {
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!number_read(text.substr(0, 4), year) || !number_read(text.substr(5, 2), month) ||
      !number_read(text.substr(8, 2), day) || !number_read(text.substr(11, 2), hour) ||
      !number_read(text.substr(14, 2), minute) || !number_read(text.substr(17, 2), second) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return days * day_seconds + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::string history_time_text(std::int64_t seconds) {
  std::int64_t days = seconds / day_seconds;
  std::int64_t in_day = seconds % day_seconds;
  if (in_day < 0) {
    --days;
    in_day += day_seconds;
  }
  const std::chrono::year_month_day date{
      std::chrono::sys_days(std::chrono::days(static_cast<int>(days)))};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                static_cast<int>(in_day % 60));
  return text;
}

std::string history_line(const PracticeRecord& r) {
  std::string line = history_time_text(r.time) + " wpm=" + std::to_string(r.wpm) +
                     " extra=" + std::to_string(r.extra_space) +
                     " lesson=" + std::to_string(r.lesson) + " sent=" + std::to_string(r.sent) +
                     " copied=" + std::to_string(r.copied) + " right=" + std::to_string(r.right);
  for (std::size_t c = 0x21; c < r.counts.size(); ++c) {
    const CharacterCount& count = r.counts[c];
    if (count.sent == 0) continue;
    line += ' ';
    line += static_cast<char>(c);
    line += '=' + std::to_string(count.sent) + '/' + std::to_string(count.right);
  }
  return line;
}

std::optional<PracticeRecord> history_line_read(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  PracticeRecord record;
  const std::size_t first_blank = line.find(' ');
  const auto time = time_read(line.substr(0, first_blank));
  if (!time) return std::nullopt;
  record.time = *time;
  struct Field {
    std::string_view key;
    int* value;
    bool seen = false;
  };
  Field fields[] = {{"wpm", &record.wpm},       {"extra", &record.extra_space},
                    {"lesson", &record.lesson}, {"sent", &record.sent},
                    {"copied", &record.copied}, {"right", &record.right}};
  std::size_t at = first_blank;
  while (at != std::string_view::npos && at < line.size()) {
    const std::size_t from = at + 1;
    at = line.find(' ', from);
    const std::string_view word = line.substr(from, at == std::string_view::npos ? at : at - from);
    if (word.size() >= 2 && word[1] == '=') {  // a character's counts
      const auto c = static_cast<unsigned char>(word[0]);
      const std::size_t slash = word.find('/');
      int sent = 0;
      int right = 0;
      if (c < 0x21 || c >= 0x80 || slash == std::string_view::npos ||
          !number_read(word.substr(2, slash - 2), sent) ||
          !number_read(word.substr(slash + 1), right) || right > sent ||
          record.counts[c].sent != 0) {
        return std::nullopt;
      }
      record.counts[c] = {sent, right};
      continue;
    }
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    Field* field = nullptr;
    for (Field& f : fields) {
      if (f.key == word.substr(0, equals)) field = &f;
    }
    if (field == nullptr) continue;  // a key of a later version
    if (field->seen || !number_read(word.substr(equals + 1), *field->value)) return std::nullopt;
    field->seen = true;
  }
  for (const Field& f : fields) {
    if (!f.seen) return std::nullopt;
  }
  if (record.right > record.sent) return std::nullopt;
  return record;
}

std::vector<PracticeRecord> history_read(std::string_view text, int& skipped) {
  std::vector<PracticeRecord> records;
  skipped = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line == "\r") continue;
    if (auto record = history_line_read(line)) {
      records.push_back(*record);
    } else {
      ++skipped;
    }
  }
  return records;
}

std::string history_text(const std::vector<PracticeRecord>& records) {
  std::string text;
  const std::size_t from =
      records.size() > practice_history_most ? records.size() - practice_history_most : 0;
  for (std::size_t i = from; i < records.size(); ++i) text += history_line(records[i]) + '\n';
  return text;
}

CharacterCounts recent_counts(const std::vector<PracticeRecord>& records, std::size_t sessions) {
  CharacterCounts sum{};
  const std::size_t from = records.size() > sessions ? records.size() - sessions : 0;
  for (std::size_t i = from; i < records.size(); ++i) {
    for (std::size_t c = 0; c < sum.size(); ++c) {
      sum[c].sent += records[i].counts[c].sent;
      sum[c].right += records[i].counts[c].right;
    }
  }
  return sum;
}

}  // namespace beeplo
