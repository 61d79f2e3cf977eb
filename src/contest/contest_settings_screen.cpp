/*
 * Shows the contest settings as a menu and changes the chosen one in place. A single table
 * describes the items; drawing, the choice of what to do and the range check all work from it,
 * reaching the settings through member pointers. Each pass of the loop redraws everything, takes
 * one choice, changes contest_trainer's settings directly and saves them when something was
 * changed. A refused number leaves its reason in a string that the next redraw shows.
 */
#include "contest/contest_settings_screen.h"

#include <array>
#include <charconv>
#include <string>

#include "contest/contest_menu.h"
#include "contest/contest_trainer_state.h"
#include "contest/trainer_storage.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/notice_line.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "screen/toolkit_state.h"

namespace beeplo {

namespace {

using contest::ContestSettings;

// Decides how an item is shown and what choosing it does, so a new kind needs a case both in
// value_text and in the screen's loop.
enum class Value { call, number, yes_no, contest };

// Only the member pointer that fits the value kind is set: `number` for numbers, `flag` for
// yes/no, neither for the call and the contest. The range, unit and prompt count for numbers
// alone.
struct SettingItem {
  const char* label;
  Value value;
  int ContestSettings::*number;
  bool ContestSettings::*flag;
  int lowest;
  int highest;
  const char* unit;
  const char* prompt;
};

constexpr int first_row = 6;
constexpr int label_column = 18;
constexpr int value_column = 40;
constexpr int bar_column = 17;
constexpr int bar_width = 46;
constexpr int prompt_row = 23;

// The order here is the order on the screen and gives the item numbers. The 15 items fill rows 6
// to 20 and the exit item takes row 21, right above the message row 22, so one more item needs a
// new layout. The range is written twice, in the numbers and in the prompt, and both must agree.
const std::array<SettingItem, 15> setting_items = {{
    {"^C~all", Value::call, nullptr, nullptr, 0, 0, "", ""},
    {"c^O~ntest", Value::contest, nullptr, nullptr, 0, 0, "", ""},
    {"^S~tart speed", Value::number, &ContestSettings::start_wpm, nullptr, 5, 99, " wpm",
     "Start speed, 5 to 99 wpm: "},
    {"^P~itch spread", Value::number, &ContestSettings::pitch_spread_hz, nullptr, 0, 1000, " Hz",
     "Pitch spread, 0 to 1000 Hz: "},
    {"^R~un length", Value::number, &ContestSettings::run_minutes, nullptr, 1, 60, " minutes",
     "Run length, 1 to 60 minutes: "},
    {"^N~oise", Value::number, &ContestSettings::noise, nullptr, 0, 10, " of 10",
     "Noise, 0 (none) to 10: "},
    {"^F~ading", Value::yes_no, nullptr, &ContestSettings::fading, 0, 0, "", ""},
    {"^Q~RM (CQ close by)", Value::yes_no, nullptr, &ContestSettings::qrm, 0, 0, "", ""},
    {"flu^T~ter", Value::yes_no, nullptr, &ContestSettings::flutter, 0, 0, "", ""},
    {"^L~IDs (out of turn)", Value::yes_no, nullptr, &ContestSettings::lids, 0, 0, "", ""},
    {"^A~ctivity", Value::number, &ContestSettings::activity, nullptr, 1, 9, " callers",
     "Activity, 1 to 9 callers: "},
    {"^H~and key", Value::yes_no, nullptr, &ContestSettings::hand_key, 0, 0, "", ""},
    {"f^I~xed speed", Value::yes_no, nullptr, &ContestSettings::fixed_speed, 0, 0, "", ""},
    {"^E~cho ladder (keyed)", Value::yes_no, nullptr, &ContestSettings::echo_ladder, 0, 0, "", ""},
    {"c^U~t numbers", Value::yes_no, nullptr, &ContestSettings::cut_numbers, 0, 0, "", ""},
}};
constexpr int item_exit = static_cast<int>(setting_items.size()) + 1;
constexpr const char* exit_label = "e^X~it to  Menu";

std::string value_text(const SettingItem& item, const ContestSettings& s) {
  switch (item.value) {
    case Value::call:
      return s.call.empty() ? "none" : s.call;
    case Value::number:
      // The member pointer tells noise from the other items that may be 0: a pitch spread of 0
      // still reads "0 Hz".
      if (item.number == &ContestSettings::noise && s.noise == 0) return "none";
      // One of a counted unit: "1 minute", "1 caller".
      if (s.*item.number == 1 && std::string_view(item.unit).ends_with('s')) {
        const std::string_view unit(item.unit);
        return "1" + std::string(unit.substr(0, unit.size() - 1));
      }
      // The unit brings its own leading space, as in "30 minutes"; the singular above keeps that
      // space and drops only the final "s".
      return std::to_string(s.*item.number) + item.unit;
    case Value::yes_no:
      return s.*item.flag ? "yes" : "no";
    case Value::contest:
      // CQ WW sends the operator's zone: the one it will send, or that it
      // is asked at the start.
      if (s.contest == contest::ContestKind::cqww) {
        const int zone = operator_cq_zone();
        return "CQ WW, zone " + (zone == 0 ? std::string("asked") : std::to_string(zone));
      }
      return std::string(contest::contest_name(s.contest));
  }
  return {};
}

// `said`: why the last value typed was refused, shown under the items
// until the next change.
void settings_draw(const std::string& said) {
  full_frame("* * * *  C O N T E S T   S E T T I N G S  * * * *");
  const ContestSettings& s = contest_trainer.settings.contest;
  for (std::size_t i = 0; i < setting_items.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    screen_write(row, label_column, attribute_normal, setting_items[i].label);
    text_put(row, value_column, 20, value_text(setting_items[i], s));
  }
  // The exit item is not in the table; its number, 16, puts it on row 6 + 16 - 1 = 21.
  screen_write(first_row + item_exit - 1, label_column, attribute_normal, exit_label);
  if (said.empty()) {
    text_put(prompt_row - 1, label_column, 60,
             "Enter or a letter changes an item (yes/no, contest: in turn)");
  } else {
    text_put(prompt_row - 1, label_column, 60, said, attribute_normal | attribute_bright);
  }
  notice_line(24, 19);
}

// A number typed at the foot, kept when it is one and in range; an empty
// line keeps the old value. A value refused is said in `said`: what was
// wrong and the range the item takes.
bool number_change(const SettingItem& item, ContestSettings& s, std::string& said) {
  text_put(prompt_row, 3, 76, "");
  const int count = line_prompt(prompt_row, label_column, 4, item.prompt);
  text_put(prompt_row, 3, 76, "");
  if (count == 0) return false;
  // Read by its count and not as a terminated string, hence the explicit end given to from_chars.
  const char* text = reinterpret_cast<const char*>(toolkit.line_buffer.text.data());
  int typed = 0;
  const auto [end, error] = std::from_chars(text, text + count, typed);
  // The prompt names the item and its range: "Run length, 1 to 60 minutes".
  std::string_view takes = item.prompt;
  if (takes.ends_with(": ")) takes.remove_suffix(2);
  // Must come before the range check: text such as "abc" leaves `typed` at 0, which is in range
  // for noise and pitch spread. Comparing the end also refuses "12x", which would parse as 12.
  if (error != std::errc() || end != text + count) {
    platform::machine().console_beep();
    said = "\"" + std::string(text, static_cast<std::size_t>(count)) + "\" is not a number. " +
           std::string(takes);
    return false;
  }
  if (typed < item.lowest || typed > item.highest) {
    platform::machine().console_beep();
    said = std::to_string(typed) + " is out of range. " + std::string(takes);
    return false;
  }
  s.*item.number = typed;
  return true;
}

}  // namespace

void contest_settings_screen() {
  int current = 1;
  std::string said;
  for (;;) {
    settings_draw(said);
    menu_hotkeys_of(setting_items, &SettingItem::label);
    // The table's labels do not include the exit item, so its hot key is put separately, under the
    // number that follows theirs.
    menu_hotkey_put(item_exit, exit_label);
    current =
        menu_select(first_row, bar_column, bar_width, 1, item_exit, current, attribute_inverse);
    // The slots past this menu's items must not stay behind in the next.
    menu_hotkeys_clear();
    // Also keeps the exit number, one past the table's end, from being used as an index below.
    if (current == -1 || current == item_exit) return;
    const SettingItem& item = setting_items[static_cast<std::size_t>(current - 1)];
    ContestSettings& s = contest_trainer.settings.contest;
    // Cleared before the change, so that only a refusal from this choice is shown at the next
    // redraw.
    said.clear();
    switch (item.value) {
      case Value::call:
        // Saves by itself when a call is typed, so there is no save here.
        operator_call_ask();
        break;
      case Value::number:
        // An empty line or a refused value gives false, and the file is then left as it is.
        if (number_change(item, s, said)) contest_settings_save();
        break;
      case Value::yes_no:
        s.*item.flag = !(s.*item.flag);
        contest_settings_save();
        break;
      case Value::contest:
        // RST + serial, CQ WPX, CQ WW in turn.
        s.contest = s.contest == contest::ContestKind::serial ? contest::ContestKind::wpx
                    : s.contest == contest::ContestKind::wpx  ? contest::ContestKind::cqww
                                                              : contest::ContestKind::serial;
        contest_settings_save();
        break;
    }
  }
}

}  // namespace beeplo
