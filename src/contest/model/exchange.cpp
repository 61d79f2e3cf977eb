/*
 * Turns exchange text into numbers and back. The strict reader takes a field of one or two words
 * and refuses it whole on a fault, while the lenient one picks the numbers out of running text and
 * decides by position and digits which is report and which is serial. Both read words through
 * cut_number().
 */
#include "contest/model/exchange.h"

#include <utility>
#include <vector>

#include "text/text.h"

namespace beeplo::contest {

namespace {

bool valid_rst(int rst) {
  const int r = rst / 100;
  const int s = rst / 10 % 10;
  const int t = rst % 10;
  return rst >= 100 && rst <= 999 && r >= 1 && r <= 5 && s >= 1 && t >= 1;
}

}  // namespace

std::optional<int> cut_number(std::string_view field) {
  // Four characters bound the value at 9999, so the sum below cannot overflow.
  if (field.empty() || field.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : field) {
    const int digit = text::cut_digit_value(c, text::CutLetters::exchange);
    if (digit < 0) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<Exchange> parse_exchange(std::string_view typed) {
  const std::vector<std::string_view> fields = text::words_of(typed);
  Exchange exchange;
  std::string_view nr_field;
  if (fields.size() == 1) {
    nr_field = fields[0];
  } else if (fields.size() == 2) {
    // The length is tested on the text because a leading zero is lost in the number: "0599" would
    // read as 599.
    if (fields[0].size() != 3) return std::nullopt;
    const std::optional<int> rst = cut_number(fields[0]);
    if (!rst || !valid_rst(*rst)) return std::nullopt;
    exchange.rst = *rst;
    nr_field = fields[1];
  } else {
    return std::nullopt;
  }
  const std::optional<int> nr = cut_number(nr_field);
  if (!nr || *nr < 1) return std::nullopt;
  exchange.nr = *nr;
  return exchange;
}

std::string serial_text(int nr, bool cut) {
  std::string text = std::to_string(nr);
  while (text.size() < 3) text.insert(text.begin(), '0');
  // Cutting follows the padding, so added zeros change too: 7 becomes "007", then "TT7".
  if (cut) {
    for (char& c : text) {
      if (c == '0') c = 'T';
      if (c == '9') c = 'N';
    }
  }
  return text;
}

namespace {

bool has_digit(std::string_view word) {
  for (const char c : word) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

}  // namespace

std::optional<Exchange> read_exchange(std::string_view keyed) {
  std::vector<std::pair<std::string_view, int>> numbers;
  for (const std::string_view word : text::words_of(keyed)) {
    if (const std::optional<int> number = cut_number(word)) numbers.emplace_back(word, *number);
  }
  if (numbers.empty()) return std::nullopt;
  Exchange exchange;
  const auto& [first_word, first] = numbers.front();
  // The last digit must be 9, so that in "123 45" the 123 is not taken for a report although its
  // digits are in range.
  const bool report_first = first_word.size() == 3 && valid_rst(first) && first % 10 == 9;
  if (numbers.size() >= 2 && report_first) exchange.rst = first;
  const auto& [word, nr] = numbers.back();
  // A report alone ("5NN") is no serial; cut numbers alone are one only
  // after a report.
  if (numbers.size() == 1 && report_first && !has_digit(word.substr(1))) return std::nullopt;
  // "TTN" alone is refused here; "5NN TTN" passes and gives 9.
  if (!has_digit(word) && !(numbers.size() >= 2 && report_first)) return std::nullopt;
  if (nr < 1) return std::nullopt;
  exchange.nr = nr;
  return exchange;
}

}  // namespace beeplo::contest
