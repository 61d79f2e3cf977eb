/*
 * Keeps one ranked list for each mode, indexed by the enum's number, so the enum's values must
 * stay below mode_count.
 */
#include "contest/model/best_scores.h"

namespace beeplo::contest {

int BestScores::add(const BestScore& entry) {
  if (entry.score <= 0) return 0;
  std::vector<BestScore>& list = lists_[static_cast<std::size_t>(entry.mode)];
  // Passing equal scores keeps the older first: 50 into 90, 50, 40 gets index 2, rank 3.
  std::size_t rank = 0;
  while (rank < list.size() && list[rank].score >= entry.score) ++rank;
  if (rank >= kept) return 0;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(rank), entry);
  if (list.size() > kept) list.pop_back();
  return static_cast<int>(rank + 1);
}

const std::vector<BestScore>& BestScores::of(Mode mode) const {
  return lists_[static_cast<std::size_t>(mode)];
}

}  // namespace beeplo::contest
