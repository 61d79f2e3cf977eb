#include "contest/best_scores_screen.h"

#include <cstdio>
#include <string>

#include "contest/contest_trainer_state.h"
#include "screen/keyboard.h"
#include "screen/screen_text.h"

namespace beeplo {

namespace {

void scores_column(int column, const std::string& title, contest::Mode mode) {
  text_put(6, column, 34, title, attribute_normal | attribute_bright);
  text_put(8, column, 34, " #   Score    Speed    Date");
  const auto& list = contest_trainer.settings.best.of(mode);
  if (list.empty()) text_put(10, column, 34, "    none yet");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const contest::BestScore& entry = list[i];
    char line[64];
    std::snprintf(line, sizeof line, "%2zu  %6d   %3d wpm   %s", i + 1, entry.score,
                  (entry.speed_cpm + 2) / 5, date_text(entry.date).c_str());
    text_put(10 + static_cast<int>(i), column, 34, line);
  }
}

}  // namespace

void best_scores_screen() {
  full_frame("* * * *  B E S T   S C O R E S  * * * *");
  // Single Calls' list, or the echo ladder's when Single Calls is
  // answered on the hand key.
  if (contest_trainer.settings.contest.echo_ladder) {
    scores_column(5, "Single Calls: echo ladder", contest::Mode::echo_ladder);
  } else {
    scores_column(5, "Single Calls", contest::Mode::single_calls);
  }
  // The Pile-Up's list of the contest chosen in the settings.
  const contest::ContestKind kind = contest_trainer.settings.contest.contest;
  const contest::Mode mode = kind == contest::ContestKind::wpx    ? contest::Mode::pile_up_wpx
                             : kind == contest::ContestKind::cqww ? contest::Mode::pile_up_cqww
                                                                  : contest::Mode::pile_up;
  scores_column(43, "Pile-Up: " + std::string(contest::contest_name(kind)), mode);
  text_put(24, centred_column(7), 7, "< KEY >");
  key_wait();
}

}  // namespace beeplo
