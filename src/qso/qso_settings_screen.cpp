/*
 * Shows the trainer's settings as a menu and changes them in place in qso_trainer.settings. Each
 * pass of qso_settings_screen redraws the rows through settings_draw and value_text, waits for a
 * choice and acts on that one item; most items step to their next value and are saved, while the
 * speed is typed and the call is asked for by qso_call_ask. The screen does not load the settings,
 * so qso_settings_load has to run before it, or the first save would put defaults into [qso]. A
 * refused speed leaves its reason in refusal for the next draw.
 */
#include "qso/qso_settings_screen.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "qso/qso_menu.h"
#include "qso/qso_storage.h"
#include "qso/qso_trainer_state.h"
#include "qso/speed.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/notice_line.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "screen/toolkit_state.h"
#include "settings/trainer_files.h"

namespace beeplo {

namespace {

enum class Item {
  call,
  start,
  speed,
  show_copy,
  answers,
  level,
  fist,
  break_in,
  noise,
  fading,
  qrm
};

struct SettingItem {
  const char* label;
  Item item;
};

// Items fill rows 7 to 17 and the exit line row 18, right above the hint on row 19, the refusal on
// 20 and the prompt on 21; a twelfth item would push the exit line onto the hint.
constexpr int first_row = 7;
constexpr int label_column = 18;
constexpr int value_column = 36;
constexpr int bar_column = 17;
constexpr int bar_width = 46;
constexpr int prompt_row = 21;

// A setting's place here gives its row and its menu number (place + 1), so reordering needs no
// change elsewhere. The letter between ^ and ~ is its hotkey and has to differ from the others and
// from the X of exit_label.
const std::array<SettingItem, 11> setting_items = {{
    {"^C~all", Item::call},
    {"^S~tart", Item::start},
    {"s^P~eed", Item::speed},
    {"sh^O~w copy", Item::show_copy},
    {"^A~nswers", Item::answers},
    {"^L~evel", Item::level},
    {"^F~ist", Item::fist},
    {"^B~reak-in", Item::break_in},
    {"^N~oise", Item::noise},
    {"fa^D~ing", Item::fading},
    {"^Q~RM", Item::qrm},
}};
constexpr int item_exit = static_cast<int>(setting_items.size()) + 1;
constexpr const char* exit_label = "e^X~it to  Menu";

// "(beginner: ...)" after a setting the level keeps within its own.
std::string level_keeps(std::string_view what) {
  return " (" + std::string(qso::level_name(qso_trainer.settings.qso.level)) + ": " +
         std::string(what) + ")";
}

std::string_view fist_text(qso::Fist fist) {
  switch (fist) {
    case qso::Fist::even:
      return "even, as a machine keys";
    case qso::Fist::typical:
      return "typical hand";
    case qso::Fist::heavy:
      return "heavy hand";
  }
  return {};
}

std::string value_text(Item item) {
  const qso::QsoTrainerSettings& s = qso_trainer.settings;
  // The settings keep what the operator chose even when the level allows less; fist_within and
  // band_within work out what the level lets through, and a difference is shown in brackets after
  // the chosen value.
  const qso::Fist fist_kept = qso::fist_within(s.qso.level, s.qso.fist);
  const qso::ContactBand band = qso::contact_band_of(s.qso);
  const qso::ContactBand band_kept = qso::band_within(s.qso.level, band);
  switch (item) {
    case Item::call:
      return s.call.empty() ? "none" : s.call;
    case Item::start:
      return s.qso.start_mode == qso::StartMode::station_calls ? "the station calls CQ"
                                                               : "you call CQ";
    case Item::speed:
      return s.qso.speed_wpm == 0 ? "the send speed, " + std::to_string(send_speed_wpm()) + " wpm"
                                  : std::to_string(s.qso.speed_wpm) + " wpm";
    case Item::show_copy:
      return s.qso.show_copy ? "yes, after each over" : "no, copy by ear (F2 shows it)";
    case Item::answers:
      return s.typed ? "typed, keyed by the program" : "keyed on the hand key";
    case Item::level:
      switch (s.qso.level) {
        case qso::Level::beginner:
          return "beginner: slow, spaced, short overs";
        case qso::Level::intermediate:
          return "intermediate: the usual contact";
        case qso::Level::advanced:
          return "advanced: faster, longer, cut numbers";
      }
      return {};
    case Item::fist:
      // If the level turned heavy into typical, a beginner would read "heavy hand (beginner:
      // typical)"; with no difference the fuller wording of fist_text is used.
      if (fist_kept != s.qso.fist) {
        return std::string(qso::fist_name(s.qso.fist)) + " hand" +
               level_keeps(qso::fist_name(fist_kept));
      }
      return std::string(fist_text(s.qso.fist));
    case Item::break_in:
      return s.qso.break_in ? "yes, keying stops the station" : "no, the station sends on";
    case Item::noise:
      // The comparison is between the two bands, but the number in front is the stored setting: 8
      // kept to 5 would read "8 of 10 (beginner: 5)".
      return s.qso.noise == 0
                 ? "none"
                 : std::to_string(s.qso.noise) + " of 10" +
                       (band_kept.noise != band.noise ? level_keeps(std::to_string(band_kept.noise))
                                                      : "");
    case Item::fading:
      if (!s.qso.fading) return "no";
      if (band_kept.fading_depth_most_db != band.fading_depth_most_db) {
        return "yes" + level_keeps(std::to_string(band_kept.fading_depth_most_db) + " dB at most");
      }
      return "yes";
    case Item::qrm:
      if (!s.qso.qrm) return "no";
      return band_kept.qrm ? "yes, a CQ close by now and then" : "yes" + level_keeps("none");
  }
  return {};
}

// Why the last value typed was refused, shown above the prompt until the
// next change.
std::string refusal;

void settings_draw() {
  full_frame("* * * *  Q S O   S E T T I N G S  * * * *");
  for (std::size_t i = 0; i < setting_items.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    screen_write(row, label_column, attribute_normal, setting_items[i].label);
    text_put(row, value_column, 40, value_text(setting_items[i].item));
  }
  screen_write(first_row + item_exit - 1, label_column, attribute_normal, exit_label);
  text_put(prompt_row - 2, label_column, 60, "Enter or a letter changes an item.");
  text_put(prompt_row - 1, label_column, 60, refusal, attribute_normal | attribute_bright);
  notice_line(24, 19);
}

// The station's speed typed at the foot: any whole wpm of its range, or 0
// for the send speed; an empty line keeps the old value, one out of range
// is refused with a beep and the range.
bool speed_change() {
  text_put(prompt_row, 3, 76, "");
  const std::string range =
      std::to_string(qso::min_speed_wpm) + " to " + std::to_string(qso::max_speed_wpm) + " wpm";
  const int count = line_prompt(prompt_row, label_column, 2,
                                ("Speed, " + range + " (0: the send speed): ").c_str());
  text_put(prompt_row, 3, 76, "");
  if (count == 0) return false;
  const char* text = reinterpret_cast<const char*>(toolkit.line_buffer.text.data());
  int typed = 0;
  const auto [end, error] = std::from_chars(text, text + count, typed);
  const bool in_range = typed == 0 || (typed >= qso::min_speed_wpm && typed <= qso::max_speed_wpm);
  // from_chars stops at the first character that is no digit, so "1x" parses as 1 and only the
  // check of the end refuses it as a whole. A 7 is refused here too, although qso_settings_read
  // raises it to 10 when it comes from a file.
  if (error != std::errc() || end != text + count || !in_range) {
    platform::machine().console_beep();
    refusal = "Not taken: the speed is " + range + " (0: the send speed).";
    return false;
  }
  qso_trainer.settings.qso.speed_wpm = typed;
  return true;
}

}  // namespace

void qso_settings_screen() {
  int current = 1;
  refusal.clear();
  for (;;) {
    settings_draw();
    menu_hotkeys_of(setting_items, &SettingItem::label);
    menu_hotkey_put(item_exit, exit_label);
    current =
        menu_select(first_row, bar_column, bar_width, 1, item_exit, current, attribute_inverse);
    // Both ways out have to be caught before the lookup below: -1 and item_exit have no entry in
    // setting_items.
    if (current == -1 || current == item_exit) return;
    // A merge during qso_settings_save assigns new values to the same object, so s stays valid and
    // the next draw shows what was merged in.
    qso::QsoTrainerSettings& s = qso_trainer.settings;
    // Cleared only after the choice, so that a refusal stays readable while the menu waits and
    // goes with the next change.
    refusal.clear();
    switch (setting_items[static_cast<std::size_t>(current - 1)].item) {
      case Item::call:
        qso_call_ask();
        break;
      case Item::start:
        s.qso.start_mode = s.qso.start_mode == qso::StartMode::station_calls
                               ? qso::StartMode::operator_calls
                               : qso::StartMode::station_calls;
        qso_settings_save();
        break;
      case Item::speed:
        if (speed_change()) qso_settings_save();
        break;
      case Item::show_copy:
        s.qso.show_copy = !s.qso.show_copy;
        qso_settings_save();
        break;
      case Item::answers:
        s.typed = !s.typed;
        qso_settings_save();
        break;
      case Item::level:
        // The stored fist and band settings are left as they are, so a limit set by one level is
        // gone again when the level moves on.
        s.qso.level = s.qso.level == qso::Level::beginner       ? qso::Level::intermediate
                      : s.qso.level == qso::Level::intermediate ? qso::Level::advanced
                                                                : qso::Level::beginner;
        qso_settings_save();
        break;
      case Item::fist:
        s.qso.fist = s.qso.fist == qso::Fist::even      ? qso::Fist::typical
                     : s.qso.fist == qso::Fist::typical ? qso::Fist::heavy
                                                        : qso::Fist::even;
        qso_settings_save();
        break;
      case Item::break_in:
        s.qso.break_in = !s.qso.break_in;
        qso_settings_save();
        break;
      case Item::noise:
        // Steps through 0 to 10 and round again: (10 + 1) % 11 gives 0, so the value stays in the
        // range qso_settings_read accepts.
        s.qso.noise = (s.qso.noise + 1) % 11;
        qso_settings_save();
        break;
      case Item::fading:
        s.qso.fading = !s.qso.fading;
        qso_settings_save();
        break;
      case Item::qrm:
        s.qso.qrm = !s.qso.qrm;
        qso_settings_save();
        break;
    }
  }
}

}  // namespace beeplo
