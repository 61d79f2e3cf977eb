/*
 * Turns practice records into lines of text and lines into records, and sums their character
 * counts. history_text joins the lines of history_line; history_read splits a text and gives each
 * line to history_line_read, which accepts a line whole or not at all. Nothing here touches files
 * or shared state, so callers do the loading and saving. Records stay oldest first throughout, and
 * "newest" means the end of the vector.
 */
#include "trainer/practice_history.h"

#include <algorithm>
#include <charconv>

#include "text/calendar.h"

namespace beeplo {

namespace {

bool number_read(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text must be a number: "12x", an empty text, a minus value and one too large for int
  // all fail.
  return error == std::errc() && at == end && !text.empty() && value >= 0;
}

}  // namespace

std::string history_line(const PracticeRecord& r) {
  std::string line = text::time_text(r.time) + " wpm=" + std::to_string(r.wpm) +
                     " extra=" + std::to_string(r.extra_space) +
                     " lesson=" + std::to_string(r.lesson) + " sent=" + std::to_string(r.sent) +
                     " copied=" + std::to_string(r.copied) + " right=" + std::to_string(r.right);
  for (std::size_t c = 0x21; c < r.counts.size(); ++c) {
    const CharacterCount& count = r.counts[c];
    // Characters not sent are left out; a reader finds their counts at zero.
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
  // Without a blank the whole line is taken as the time, the loop below is skipped, and the
  // missing fields reject the line.
  const auto time = text::time_read(line.substr(0, first_blank));
  if (!time) return std::nullopt;
  record.time = *time;
  struct Field {
    std::string_view key;
    int* value;
    bool seen = false;
  };
  // The fields are found by key, so their order in the line is free. Each points into `record`,
  // which is filled as the words are read.
  Field fields[] = {{"wpm", &record.wpm},       {"extra", &record.extra_space},
                    {"lesson", &record.lesson}, {"sent", &record.sent},
                    {"copied", &record.copied}, {"right", &record.right}};
  std::size_t at = first_blank;
  while (at != std::string_view::npos && at < line.size()) {
    const std::size_t from = at + 1;
    at = line.find(' ', from);
    // Two blanks in a row or one at the line's end give an empty word, which has no '=' and
    // rejects the line.
    const std::string_view word = line.substr(from, at == std::string_view::npos ? at : at - from);
    // Tested before the named fields; their keys are all longer than one character, so the two
    // kinds cannot be confused.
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
    // A repeated field rejects the line, where an unknown key is only passed over.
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
    // Moves on before the line is judged, so the `continue` below cannot loop forever. A last line
    // without a line end is read too.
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
  // With fewer records than `sessions`, all are summed.
  const std::size_t from = records.size() > sessions ? records.size() - sessions : 0;
  for (std::size_t i = from; i < records.size(); ++i) {
    for (std::size_t c = 0; c < sum.size(); ++c) {
      // Sums rather than averaged percentages, so longer practices weigh more: K at 30/29 and 10/5
      // gives 40/34, 85 %.
      sum[c].sent += records[i].counts[c].sent;
      sum[c].right += records[i].counts[c].right;
    }
  }
  return sum;
}

}  // namespace beeplo
