/*
 * Runs the contest trainer's menu and asks for the operator's call and CQ zone, which other
 * screens need too. The menu loads the settings and the lists first, then draws itself, takes a
 * choice and calls that item's screen, until the exit item or Esc ends the loop. Both questions
 * write their answer into the shared contest_trainer settings and save at once, so callers need
 * not save again.
 */
#include "contest/contest_menu.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "contest/best_scores_screen.h"
#include "contest/contest_settings_screen.h"
#include "contest/contest_trainer_state.h"
#include "contest/model/calls.h"
#include "contest/pileup_screen.h"
#include "contest/single_calls_screen.h"
#include "contest/trainer_storage.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/notice_line.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "screen/toolkit_state.h"
#include "screen/window.h"
#include "settings/trainer_files.h"
#include "text/text.h"

namespace beeplo {

namespace {

struct ContestMenuItem {
  int row;
  int column;
  const char* text;
  void (*action)();
};

// Counted from 1, as menu_select gives its choices; the table below is indexed with the choice
// less one.
constexpr int item_exit = 5;

// The rows must stay 7, 9, 11, 13, 15: menu_select is given the first row and a step of 2, not
// this table. The exit item has no action, so the loop must return before it would call one.
const std::array<ContestMenuItem, 5> contest_menu_items = {{
    {7, 35, "^S~ingle Calls", single_calls_screen},
    {9, 37, "^P~ile-Up", pileup_screen},
    {11, 37, "s^E~ttings", contest_settings_screen},
    {13, 35, "^B~est Scores", best_scores_screen},
    {15, 34, "e^X~it to  Menu", nullptr},
}};

constexpr int info_column = 6;
constexpr int info_width = 72;

void contest_menu_draw() {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  window_separator(3);
  window_separator(22);
  screen_write(3, 21, attribute_normal, "^* * * *  C O N T E S T  /  D X  * * * *~");
  for (const ContestMenuItem& item : contest_menu_items) {
    screen_write(item.row, item.column, attribute_normal, item.text);
  }
  const std::string& call = contest_trainer.settings.contest.call;
  text_put(18, info_column, info_width,
           "Operator   " + (call.empty()
                                ? std::string("no call yet: asked at first use, or set in sEttings")
                                : call));
  text_put(20, info_column, info_width, callbook_calls_line());
  text_put(21, info_column, info_width, callbook_countries_line());
  const std::string notice = trainer_file_notice();
  if (!notice.empty()) text_put(22, info_column, info_width, notice);
  notice_line(24, 19);
}

}  // namespace

bool operator_call_ask() {
  std::string& call = contest_trainer.settings.contest.call;
  const auto normalize = [](std::string_view typed) -> std::optional<std::string> {
    std::string normal = contest::normalize_call(typed);
    if (normal.empty()) return std::nullopt;
    return normal;
  };
  if (const auto typed = call_ask("Your call, as the stations are to hear it:", normalize)) {
    // Another call: its zone is its country's again.
    if (*typed != call) contest_trainer.settings.contest.zone = 0;
    // Stored only after the comparison above, which needs the old call to see whether the zone
    // still belongs to it.
    call = *typed;
    contest_settings_save();
  }
  // Leaving the window without an answer still gives true when a call was set before.
  return !call.empty();
}

int operator_cq_zone() {
  const contest::ContestSettings& s = contest_trainer.settings.contest;
  std::optional<contest::Place> place;
  // Without a loaded callbook the place stays empty, and only the zone in the settings can answer.
  if (trainer_files.callbook) place = place_in_book(*trainer_files.callbook, s.call);
  return contest::operator_zone(s.zone, place);
}

bool operator_zone_ask() {
  const auto normalize = [](std::string_view typed) -> std::optional<std::string> {
    const std::string_view text = text::trimmed(typed);
    int zone = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), zone);
    // The end is compared because from_chars stops quietly at the first character it cannot use:
    // "1x" would otherwise pass as 1. Zone 0 is refused since it means that none is set.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || zone < 1 ||
        zone > contest::max_cq_zone) {
      return std::nullopt;
    }
    // Written back from the number, so "05" becomes "5".
    return std::to_string(zone);
  };
  const std::optional<std::string> typed =
      text_ask("Your CQ zone for CQ WW (the list lacks it):", "Zone: ", 2, normalize,
               "That is not a zone: a number 1 to 40");
  if (!typed) {
    message_box({"CQ WW SENDS YOUR CQ ZONE", "The country list does not know your call:",
                 "type your zone (1 to 40) as the run starts,", "or choose another contest"});
    return false;
  }
  contest_trainer.settings.contest.zone = std::stoi(*typed);
  contest_settings_save();
  return true;
}

void contest_menu() {
  contest_settings_load();
  contest_callbook_load();
  int current = 1;
  bool call_asked = false;
  for (;;) {
    contest_menu_draw();
    if (contest_trainer.settings.damaged && !contest_trainer.damage_shown) {
      contest_trainer.damage_shown = true;
      message_box({"TRAINERS.INI WAS DAMAGED", "The defaults are in use; it is written",
                   "anew at the next change"});
    }
    // Asked once per visit to the menu: an operator who leaves the window empty-handed is not
    // asked again on each pass, but is on the next visit.
    if (!call_asked && contest_trainer.settings.contest.call.empty()) {
      call_asked = true;
      operator_call_ask();
      contest_menu_draw();
    }
    // Set on each pass, since a screen opened from here may have put its own hot keys in their
    // place.
    menu_hotkeys_of(contest_menu_items, &ContestMenuItem::text);
    current = menu_select(7, 31, 20, 2, 5, current, attribute_inverse);
    if (current == -1 || current == item_exit) return;
    contest_menu_items[static_cast<std::size_t>(current - 1)].action();
  }
}

}  // namespace beeplo
