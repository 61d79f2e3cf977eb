/*
 * Text helpers for Morse and call signs: case and word handling, speed conversions, edit distance,
 * cut digits and the matching of partly known calls. They keep no state and work only on their
 * arguments. Partial calls build on the glob matcher, and one_fault on the edit distance.
 */
#include "text/text.h"

#include <algorithm>
#include <cmath>

namespace beeplo::text {

namespace {

bool is_wildcard(char c) { return c == '?' || c == '#'; }

// Glob match: a wildcard stands for any run of characters, none included.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && is_wildcard(pattern[p])) {
      // Remembers the latest wildcard and lets it stand for nothing at first; the branch for a
      // mismatch widens it.
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Goes back to just after the wildcard and gives it one more character. With "A?C" and
      // "ABCDC" it takes "B", then, as "D" is left over, "BC" and "BCD", and the last C fits.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && is_wildcard(pattern[p])) ++p;
  return p == pattern.size();
}

}  // namespace

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The words are views into the caller's text and are valid only as long as it is.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// 1.2 s divided by the speed: 20 wpm gives 60 ms. Speeds below 1 count as 1, which also avoids a
// division by zero.
std::int64_t unit_ns_at_wpm(double wpm) { return std::llround(1.2e9 / std::max(wpm, 1.0)); }

std::int64_t unit_ns_at_cpm(double cpm) { return std::llround(6.0e9 / std::max(cpm, 1.0)); }

double wpm_of_unit_ns(double unit_ns) { return unit_ns > 0 ? 1.2e9 / unit_ns : 0.0; }

// Five characters to the word, rounded to the nearest: 97 gives 19, 98 gives 20.
int wpm_of_cpm(int cpm) { return (cpm + 2) / 5; }

// Keeps a single row of the distance table; diagonal holds the value up and to the left, which
// row[j - 1] has already overwritten. The any character matches everything, but only where it
// stands in a; '\0' turns it off.
int edit_distance(std::string_view a, std::string_view b, char any) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      const bool same = a[i - 1] == b[j - 1] || (any != '\0' && a[i - 1] == any);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool one_fault(std::string_view read, std::string_view word) {
  const std::size_t longer = std::max(read.size(), word.size());
  // The distance is at least the difference in length, so these pairs need no table.
  if (longer - std::min(read.size(), word.size()) > 1) return false;
  // Equal texts are no fault and give false; two swapped letters count as two changes and give
  // false as well.
  return edit_distance(read, word) == 1;
}

int cut_digit_value(char c, CutLetters letters) {
  if (is_digit(c)) return c - '0';
  const bool all = letters == CutLetters::all;
  switch (upper(c)) {
    case 'T':
      return 0;
    case 'O':
      return all ? -1 : 0;
    case 'A':
      return 1;
    case 'U':
      return all ? 2 : -1;
    case 'V':
      return all ? 3 : -1;
    case 'E':
      return 5;
    case 'B':
      return all ? 7 : -1;
    case 'D':
      return all ? 8 : -1;
    case 'N':
      return 9;
    default:
      return -1;
  }
}

bool is_partial_call(std::string_view call) {
  return std::any_of(call.begin(), call.end(), is_wildcard);
}

std::string partial_call_known(std::string_view partial) {
  std::string known;
  for (char c : partial) {
    if (!is_wildcard(c)) known += c;
  }
  return known;
}

bool partial_call_fits(std::string_view partial, std::string_view call) {
  const std::string known = partial_call_known(partial);
  // A single known character would fit far too many calls.
  if (known.size() < 2 || call.empty()) return false;
  if (glob_match(partial, call)) return true;
  // With one wildcard, at the end, the known part may also be the end of the call: "1AB?" fits
  // "1ABC" by the glob and "K1AB" by this test.
  const bool end_only = partial.size() == known.size() + 1 && is_wildcard(partial.back());
  return end_only && call.size() >= known.size() &&
         call.compare(call.size() - known.size(), known.size(), known) == 0;
}

}  // namespace beeplo::text
