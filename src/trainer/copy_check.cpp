/*
 * Lines up the sent text with the copy by a table of least edit costs, walks that table back from
 * its end to build two rows of equal length, then counts characters and runs of edits along them.
 * Both texts must go through copy_words first, since case and runs of blanks are compared as they
 * stand. Only two rows of costs are held at a time; the way back needs just the step kept for each
 * cell. The counts gathered here are what work_on later ranks.
 */
#include "trainer/copy_check.h"

#include <algorithm>
#include <cstddef>

#include "text/text.h"

namespace beeplo {

namespace {

constexpr char blank = ' ';

// How a cell of the alignment was reached.
enum Step : std::uint8_t { step_both, step_sent_only, step_copied_only };

// A blank against a character costs 2, as much as missing the one and adding the other; a wrong
// character costs 1.
int edit_cost(char sent, char copied) {
  if (sent == copied) return 0;
  if (sent == blank || copied == blank) return 2;
  return 1;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(blank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

}  // namespace

std::string copy_words(std::string_view text) {
  std::string words;
  bool gap = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      // A gap is only noted here and written before the next character, so blanks at either end
      // drop out: " cq  dx " gives "CQ DX".
      gap = !words.empty();
      continue;
    }
    if (gap) words += blank;
    gap = false;
    words += text::upper(c);
  }
  return words;
}

std::string CopyCheck::work_on(std::size_t most) const {
  std::string missed;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    if (counts[c].right < counts[c].sent) missed += static_cast<char>(c);
  }
  // 3 right of 4 against 5 of 8 compares 3 * 8 = 24 with 5 * 4 = 20, so 5 of 8 ranks as worse.
  // Right below sent means that sent is at least 1 for each character compared.
  const auto worse = [this](char a, char b) {
    const CharacterCount& x = counts[static_cast<unsigned char>(a)];
    const CharacterCount& y = counts[static_cast<unsigned char>(b)];
    // x.right / x.sent < y.right / y.sent, without division.
    const long lhs = static_cast<long>(x.right) * y.sent;
    const long rhs = static_cast<long>(y.right) * x.sent;
    if (lhs != rhs) return lhs < rhs;
    if (x.sent - x.right != y.sent - y.right) return x.sent - x.right > y.sent - y.right;
    return a < b;
  };
  std::stable_sort(missed.begin(), missed.end(), worse);
  if (missed.size() > most) missed.resize(most);
  return missed;
}

CopyCheck copy_check(std::string_view sent, std::string_view copied, bool copy_start_lost) {
  const std::size_t n = sent.size();
  const std::size_t m = copied.size();
  const std::size_t width = m + 1;
  // The cost of lining up sent[0, i) with copied[0, j), row by row, and how
  // each cell was reached.
  std::vector<int> previous(width);
  std::vector<int> current(width);
  std::vector<std::uint8_t> steps((n + 1) * width, step_both);
  for (std::size_t j = 0; j <= m; ++j) {
    previous[j] = static_cast<int>(j);
    steps[j] = step_copied_only;
  }
  for (std::size_t i = 1; i <= n; ++i) {
    // With the copy's start lost, passing over sent characters before the copy begins is free;
    // otherwise each costs 1.
    current[0] = copy_start_lost ? 0 : static_cast<int>(i);
    steps[i * width] = step_sent_only;
    for (std::size_t j = 1; j <= m; ++j) {
      const int both = previous[j - 1] + edit_cost(sent[i - 1], copied[j - 1]);
      const int sent_only = previous[j] + 1;
      const int copied_only = current[j - 1] + 1;
      int best = both;
      std::uint8_t step = step_both;
      // Only a strictly lower cost displaces a pairing, so among equal alignments the choice is
      // fixed: pair, then missed, then extra.
      if (sent_only < best) {
        best = sent_only;
        step = step_sent_only;
      }
      if (copied_only < best) {
        best = copied_only;
        step = step_copied_only;
      }
      current[j] = best;
      steps[i * width + j] = step;
    }
    std::swap(previous, current);
  }

  // Back from the end: the lined-up rows in reverse.
  CopyCheck check;
  std::size_t i = n;
  std::size_t j = m;
  while (i > 0 || j > 0) {
    // The sent text still left before the copy's first character enters neither row, which keeps
    // it out of every count.
    if (j == 0 && copy_start_lost) break;
    const std::uint8_t step = steps[i * width + j];
    if (step == step_both && i > 0 && j > 0) {
      check.sent_row += sent[--i];
      check.copied_row += copied[--j];
    } else if (step == step_sent_only || j == 0) {
      check.sent_row += sent[--i];
      check.copied_row += copy_gap;
    } else {
      check.sent_row += copy_gap;
      check.copied_row += copied[--j];
    }
  }
  std::reverse(check.sent_row.begin(), check.sent_row.end());
  std::reverse(check.copied_row.begin(), check.copied_row.end());

  // The counts, and each run of edits as one error.
  std::string run_sent;
  std::string run_copied;
  const auto run_end = [&] {
    CopyError error{trimmed(run_sent), trimmed(run_copied)};
    // A run of blanks alone trims to nothing on both sides and is dropped here.
    if (!error.sent.empty() || !error.copied.empty()) check.errors.push_back(std::move(error));
    run_sent.clear();
    run_copied.clear();
  };
  for (std::size_t k = 0; k < check.sent_row.size(); ++k) {
    const char s = check.sent_row[k];
    const char c = check.copied_row[k];
    if (s != copy_gap && s != blank) {
      // The mask keeps the index within the 128 counts, whatever the byte.
      CharacterCount& count = check.counts[static_cast<unsigned char>(s) & 0x7F];
      ++count.sent;
      ++check.sent;
      if (c == s) {
        ++count.right;
        ++check.right;
      }
    }
    if (c != copy_gap && c != blank) ++check.copied;
    if (s == c) {
      // A matching blank ends a run too, so two wrong words with the blank between them copied
      // make two errors.
      run_end();
    } else {
      if (s != copy_gap) run_sent += s;
      if (c != copy_gap) run_copied += c;
    }
  }
  // A run that reaches the end of the rows has no match after it to close it.
  run_end();
  return check;
}

}  // namespace beeplo
