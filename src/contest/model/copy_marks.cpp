/*
 * Finds the cheapest alignment of two texts and turns it into a list of marks. Both texts are put
 * into one form, a table of suffix costs is filled from their ends, and a walk from their starts
 * reads the marks off that table. The error count needs just the finished marks and equals the
 * table's first cell.
 */
#include "contest/model/copy_marks.h"

#include <algorithm>

#include "text/text.h"

namespace beeplo::contest {

std::string copy_form(std::string_view text) { return text::upper(text::trimmed(text)); }

std::vector<CopyMark> mark_copy(std::string_view sent_text, std::string_view typed_text) {
  const std::string sent = copy_form(sent_text);
  const std::string typed = copy_form(typed_text);
  const std::size_t rows = sent.size() + 1;
  const std::size_t columns = typed.size() + 1;
  // cost[i][j]: the fewest errors aligning sent[i..] with typed[j..], so the
  // walk from the start can choose each step in order of preference.
  std::vector<int> cost(rows * columns);
  auto at = [&](std::size_t i, std::size_t j) -> int& { return cost[i * columns + j]; };
  // Both loops run backwards because a cell reads the ones below and to the right of it.
  for (std::size_t i = rows; i-- > 0;) {
    for (std::size_t j = columns; j-- > 0;) {
      if (i == sent.size()) {
        at(i, j) = static_cast<int>(typed.size() - j);
      } else if (j == typed.size()) {
        at(i, j) = static_cast<int>(sent.size() - i);
      } else {
        at(i, j) = std::min(
            {at(i + 1, j + 1) + (sent[i] == typed[j] ? 0 : 1), at(i + 1, j) + 1, at(i, j + 1) + 1});
      }
    }
  }
  std::vector<CopyMark> marks;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < sent.size() || j < typed.size()) {
    // Taking a pair first gives the header's preference: "A" sent and "B" typed makes one wrong
    // mark, cost 1.
    if (i < sent.size() && j < typed.size() &&
        at(i, j) == at(i + 1, j + 1) + (sent[i] == typed[j] ? 0 : 1)) {
      marks.push_back({sent[i] == typed[j] ? MarkKind::right : MarkKind::wrong, sent[i], typed[j]});
      ++i;
      ++j;
    } else if (i < sent.size() && at(i, j) == at(i + 1, j) + 1) {
      marks.push_back({MarkKind::missing, sent[i], 0});
      ++i;
    } else {
      marks.push_back({MarkKind::extra, 0, typed[j]});
      ++j;
    }
  }
  return marks;
}

int error_count(const std::vector<CopyMark>& marks) {
  return static_cast<int>(std::count_if(marks.begin(), marks.end(), [](const CopyMark& mark) {
    return mark.kind != MarkKind::right;
  }));
}

}  // namespace beeplo::contest
