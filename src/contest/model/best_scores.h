// The best scores of Single Calls (typed, and echoed on the hand key: the
// echo ladder) and of the Pile-Up in each contest, kept with the speed and
// the date.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace beeplo::contest {

// The Pile-Up's lists: pile_up for RST + serial, and one for each contest.
// echo_ladder: Single Calls answered on the hand key.
enum class Mode { single_calls, pile_up, pile_up_wpx, pile_up_cqww, echo_ladder };
inline constexpr std::size_t mode_count = 5;

// Every list, in the order the Best Scores screen shows them, with its
// title. A new mode gets a line here.
struct BestList {
  Mode mode;
  std::string_view title;
};
inline constexpr std::array<BestList, mode_count> best_lists = {{
    {Mode::single_calls, "Single Calls"},
    {Mode::pile_up, "Pile-Up: RST + serial"},
    {Mode::pile_up_wpx, "Pile-Up: CQ WPX"},
    {Mode::pile_up_cqww, "Pile-Up: CQ WW"},
    {Mode::echo_ladder, "Single Calls: echo ladder"},
}};
constexpr bool every_mode_listed() {
  for (std::size_t mode = 0; mode < mode_count; ++mode) {
    bool listed = false;
    for (const BestList& list : best_lists)
      listed = listed || static_cast<std::size_t>(list.mode) == mode;
    if (!listed) return false;
  }
  return true;
}
static_assert(every_mode_listed(), "every mode's list has a place on the Best Scores screen");

struct BestScore {
  int score = 0;
  // Single Calls: the highest speed copied (or echoed) right; Pile-Up: the operator's
  // speed. In characters per minute (5 cpm = 1 wpm).
  int speed_cpm = 0;
  std::int64_t date = 0;  // calendar seconds
  Mode mode = Mode::single_calls;

  bool operator==(const BestScore&) const = default;
};

class BestScores {
 public:
  static constexpr std::size_t kept = 10;

  // Enters a score into its mode's list, best first; an equal score stays
  // below the older ones. Returns its rank (1 = best), or 0 when it is not
  // among the best `kept` (and is not kept). A score of 0 or less is never
  // kept.
  int add(const BestScore& entry);

  // The list of a mode, best first.
  const std::vector<BestScore>& of(Mode mode) const;

  bool operator==(const BestScores&) const = default;

 private:
  std::array<std::vector<BestScore>, mode_count> lists_;
};

}  // namespace beeplo::contest
