/*
 * Shows the best scores as pages of two columns, read straight from the contest trainer's
 * settings. One loop draws the page, waits for a key and then turns the page or leaves, so each
 * pass paints the whole screen anew. Nothing is changed or saved here.
 */
#include "contest/best_scores_screen.h"

#include <cstdio>
#include <string>

#include "contest/contest_trainer_state.h"
#include "contest/model/pileup.h"
#include "screen/keyboard.h"
#include "screen/screen_text.h"
#include "text/text.h"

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
    // Scores are kept with their speed in characters per minute and turned into words per minute
    // only for display. The rank is the position in the list, so the list must come already
    // sorted.
    std::snprintf(line, sizeof line, "%2zu  %6d   %3d wpm   %s", i + 1, entry.score,
                  text::wpm_of_cpm(entry.speed_cpm), local_date_text(entry.date).c_str());
    text_put(10 + static_cast<int>(i), column, 34, line);
  }
}

}  // namespace

void best_scores_screen() {
  // Two lists a page, Left and Right turn the pages; the first page shown
  // holds the Pile-Up's list of the contest chosen in the settings.
  constexpr std::size_t per_page = 2;
  // Rounded up, so that a last odd list still gets a page: three lists would give (3 + 2 - 1) / 2
  // = 2 pages.
  constexpr std::size_t pages = (contest::best_lists.size() + per_page - 1) / per_page;
  const contest::Mode chosen = contest::pile_up_mode(contest_trainer.settings.contest.contest);
  std::size_t page = 0;
  for (std::size_t i = 0; i < contest::best_lists.size(); ++i) {
    if (contest::best_lists[i].mode == chosen) page = i / per_page;
  }
  for (;;) {
    full_frame("* * * *  B E S T   S C O R E S  * * * *");
    for (std::size_t i = 0; i < per_page; ++i) {
      const std::size_t index = page * per_page + i;
      // The last page may hold a single list; its right half then stays blank.
      if (index >= contest::best_lists.size()) break;
      const contest::BestList& list = contest::best_lists[index];
      scores_column(i == 0 ? 5 : 43, std::string(list.title), list.mode);
    }
    const std::string foot = pages > 1 ? "Left/Right: page " + std::to_string(page + 1) + " of " +
                                             std::to_string(pages) + "      any other key: back"
                                       : "< KEY >";
    text_put(24, centred_column(foot.size()), static_cast<int>(foot.size()), foot);
    const auto k = static_cast<std::uint8_t>(key_wait());
    if (k == key_right && page + 1 < pages) {
      ++page;
    } else if (k == key_left && page > 0) {
      // Left on the first page and Right on the last fall through both branches and only redraw.
      --page;
    } else if (k != key_left && k != key_right) {
      return;
    }
  }
}

}  // namespace beeplo
