/*
 * Runs the start menu of the contact trainer: it loads the settings, the history and the callbook,
 * then loops drawing the screen, waiting for a choice and calling the action of the chosen table
 * row. Each pass redraws everything from the shared qso_trainer state, so a change made by an
 * action shows as soon as it returns. The foot of the screen also serves as the input line for
 * replaying a contact by its number. Asking for the operator's call is a separate entry point that
 * stores the answer in the same settings.
 */
#include "qso/qso_menu.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "qso/contact_history.h"
#include "qso/contact_screen.h"
#include "qso/qso_settings_screen.h"
#include "qso/qso_storage.h"
#include "qso/qso_trainer_state.h"
#include "qso/speed.h"
#include "qso/words.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/notice_line.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "screen/toolkit_state.h"
#include "screen/window.h"
#include "settings/trainer_files.h"

namespace beeplo {

namespace {

// One menu line. An action may be null only for the exit item, which the loop handles before it
// would call through the pointer.
struct QsoMenuItem {
  int row;
  int column;
  const char* text;
  void (*action)();
};

void replay_ask();

// Counts from 1, as menu_select's result does, so it must stay equal to the position of the exit
// line in the table, here also its last.
constexpr int item_exit = 4;

// The rows run from 7 in steps of 2, matching the 7 and 2 handed to menu_select; move an item and
// both places must change.
const std::array<QsoMenuItem, 4> qso_menu_items = {{
    {7, 33, "^S~tart a Contact", contact_screen},
    {9, 33, "^R~eplay a Contact", replay_ask},
    {11, 36, "s^E~ttings", qso_settings_screen},
    {13, 34, "e^X~it to  Menu", nullptr},
}};

// The same row carries the history line, which the prompt wipes; the redraw after the action
// brings it back.
constexpr int prompt_row = 18;

// The number of a contact to hold again, typed at the foot.
void replay_ask() {
  text_put(prompt_row, 3, 76, "");
  const int count = line_prompt(prompt_row, 6, 6, "Contact number (from the check or the list): ");
  text_put(prompt_row, 3, 76, "");
  if (count == 0) return;
  const char* typed = reinterpret_cast<const char*>(toolkit.line_buffer.text.data());
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(typed, typed + count, number);
  // The end check refuses trailing characters: "12a" parses as 12 but stops at the "a". A minus
  // sign or a leading space fails in from_chars itself, as the number is unsigned.
  if (error != std::errc() || end != typed + count || number < qso::contact_number_least ||
      number > qso::contact_number_most) {
    platform::machine().console_beep();
    message_box({"NO SUCH CONTACT NUMBER", "A contact number has six digits,",
                 "as the check at the end of a contact shows it"});
    return;
  }
  contact_replay(number);
}

constexpr int info_column = 6;
constexpr int info_width = 72;

void qso_menu_draw() {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  window_separator(3);
  window_separator(22);
  screen_write(3, 21, attribute_normal, "^* * * *  Q S O   T R A I N E R  * * * *~");
  for (const QsoMenuItem& item : qso_menu_items) {
    screen_write(item.row, item.column, attribute_normal, item.text);
  }
  const qso::QsoTrainerSettings& s = qso_trainer.settings;
  text_put(
      15, info_column, info_width,
      "Operator   " +
          (s.call.empty() ? std::string("no call yet: it is asked at the first contact") : s.call));
  // A speed_wpm of 0 in the settings stands for the general send speed, which is why the line
  // below marks that case.
  const int wpm = qso::qso_start_speed(s.qso, send_speed_wpm());
  text_put(16, info_column, info_width,
           std::string("Contact    ") +
               (s.qso.start_mode == qso::StartMode::station_calls ? "the station calls CQ"
                                                                  : "you call CQ") +
               ", " + std::to_string(wpm) + " wpm" + (s.qso.speed_wpm == 0 ? " (send speed)" : "") +
               (s.qso.show_copy ? ", text shown" : ", copied by ear"));
  text_put(17, info_column, info_width,
           std::string("Answers    ") +
               (s.typed ? "typed, and keyed by the program" : "keyed on the hand key") +
               ", level " + std::string(qso::level_name(s.qso.level)));
  // The last contacts, newest first.
  std::string last = "Last       ";
  const std::vector<qso::ContactRecord>& history = qso_trainer.history;
  // The newest record is at the back: with five records this reads indexes 4, 3 and 2. The size
  // test also ends the loop at once on an empty history, before the unsigned subtraction could
  // wrap.
  for (std::size_t i = 0; i < 3 && i < history.size(); ++i) {
    const qso::ContactRecord& r = history[history.size() - 1 - i];
    if (i > 0) last += "  ";
    last += std::to_string(r.number) + " " + (r.station.empty() ? "-" : r.station) + " " +
            std::to_string(r.understood_percent) + "%";
  }
  if (history.empty()) last += "no contact yet";
  const std::string problem = qso_history_problem();
  // A problem with the history takes the place of the list, as both need this row.
  text_put(18, info_column, info_width, problem.empty() ? last : problem);
  text_put(19, info_column, info_width, callbook_calls_line());
  text_put(20, info_column, info_width, callbook_countries_line());
  text_put(21, info_column, info_width, "On the hand key: BK, KN, SK as one sign or as letters");
  const std::string notice = trainer_file_notice();
  // Drawn over the lower separator, so it has to come after it.
  if (!notice.empty()) text_put(22, info_column, info_width, notice);
  notice_line(24, 19);
}

}  // namespace

// Returns whether a call is set at the end, not whether one was typed: giving up the prompt still
// yields true when an earlier call exists. Settings are saved only after a new entry.
bool qso_call_ask() {
  std::string& call = qso_trainer.settings.call;
  const auto normalize = [](std::string_view typed) -> std::optional<std::string> {
    std::string normal = qso::call_text(typed);
    if (!qso::call_shaped(normal)) return std::nullopt;
    return normal;
  };
  if (const auto typed = call_ask("Your call, as the station is to hear it:", normalize)) {
    call = *typed;
    qso_settings_save();
  }
  return !call.empty();
}

void qso_menu() {
  qso_settings_load();
  qso_history_load();
  trainer_callbook_load();
  int current = 1;
  for (;;) {
    qso_menu_draw();
    // Comes after the drawing so that the menu stands behind the box; the flag keeps later passes
    // of the loop from repeating it.
    if (qso_trainer.damaged && !qso_trainer.damage_shown) {
      qso_trainer.damage_shown = true;
      message_box({"TRAINERS.INI WAS DAMAGED", "The defaults are in use; it is written",
                   "anew at the next change"});
    }
    menu_hotkeys_of(qso_menu_items, &QsoMenuItem::text);
    current = menu_select(7, 31, 20, 2, item_exit, current, attribute_inverse);
    if (current == -1 || current == item_exit) return;
    // The choice counts from 1 and the table from 0, so choice 2 runs entry 1, the replay.
    qso_menu_items[static_cast<std::size_t>(current - 1)].action();
  }
}

}  // namespace beeplo
