/*
 * Turns the [qso] section of the trainers' settings file into a QsoTrainerSettings and back.
 * Reading starts from the struct's defaults and overwrites a field only with a value that passes
 * its check; a bad one leaves the default and sets the caller's damaged flag, which is never
 * cleared here. Writing puts every key in a spelling that reading accepts, and changes only the
 * TrainerFile object; saving it is the caller's part.
 */
#include "qso/qso_settings.h"

#include <optional>

#include "qso/speed.h"
#include "qso/words.h"
#include "text/text.h"

namespace beeplo::qso {

namespace {

constexpr std::string_view section = "qso";

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = text::lower(c);
  return lower;
}

// Takes one to four decimal digits and nothing else, so a sign or a space is refused; at most 9999
// comes out, which cannot overflow the int.
std::optional<int> number_of(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A call as the file holds it: upper or lower case; nothing else but the
// call's own characters.
std::optional<std::string> call_of(std::string_view text) {
  const std::string call = call_text(text);
  // A length changed by call_text means the text held more than a plain call, so it is refused
  // rather than quietly repaired.
  if (call.size() != text.size() || !call_shaped(call)) return std::nullopt;
  return call;
}

}  // namespace

QsoTrainerSettings qso_settings_read(const TrainerFile& file, bool& damaged) {
  QsoTrainerSettings s;
  // An empty call counts as not given, not as damage, since qso_settings_put writes the key even
  // when no call is known.
  if (const std::string* value = file.find(section, "call"); value && !value->empty()) {
    if (const auto call = call_of(*value)) {
      s.call = *call;
    } else {
      damaged = true;
    }
  }
  if (s.call.empty()) {
    // The operator's call as the contest trainer has it, until the QSO
    // trainer keeps one of its own (or when its own is damaged).
    if (const std::string* contest = file.find("contest", "call")) {
      // A bad contest call is passed over without setting damaged, as it is no value of [qso]. The
      // next qso_settings_put writes a borrowed call into [qso], and from then on that one is used
      // before the contest trainer's.
      if (const auto call = call_of(*contest)) s.call = *call;
    }
  }
  if (const std::string* value = file.find(section, "start")) {
    const std::string v = lower_case(*value);
    if (v == "station") {
      s.qso.start_mode = StartMode::station_calls;
    } else if (v == "operator") {
      s.qso.start_mode = StartMode::operator_calls;
    } else {
      damaged = true;
    }
  }
  if (const std::string* value = file.find(section, "speed")) {
    const std::optional<int> wpm = number_of(*value);
    // Speeds of 6 to 9 are raised to 10 without being called damaged: 7 gives 10, while 5 and 46
    // keep the default and set damaged.
    if (wpm && *wpm >= speed_steps_wpm.front() && *wpm < min_speed_wpm) {
      s.qso.speed_wpm = min_speed_wpm;
    } else if (wpm && (*wpm == 0 || (*wpm >= min_speed_wpm && *wpm <= max_speed_wpm))) {
      s.qso.speed_wpm = *wpm;
    } else {
      damaged = true;
    }
  }
  if (const std::string* value = file.find(section, "level")) {
    const std::string v = lower_case(*value);
    bool known = false;
    // The same level_name writes the value, so the two directions agree; its names have to be in
    // lower case to match v.
    for (const Level level : {Level::beginner, Level::intermediate, Level::advanced}) {
      if (v == level_name(level)) {
        s.qso.level = level;
        known = true;
      }
    }
    if (!known) damaged = true;
  }
  if (const std::string* value = file.find(section, "fist")) {
    const std::string v = lower_case(*value);
    bool known = false;
    for (const Fist fist : {Fist::even, Fist::typical, Fist::heavy}) {
      if (v == fist_name(fist)) {
        s.qso.fist = fist;
        known = true;
      }
    }
    if (!known) damaged = true;
  }
  const auto yes_no = [&](const char* key, bool& value) {
    const std::string* text = file.find(section, key);
    // A missing key leaves the default in place and is no damage.
    if (text == nullptr) return;
    const std::string v = lower_case(*text);
    if (v == "yes" || v == "on" || v == "true" || v == "1") {
      value = true;
    } else if (v == "no" || v == "off" || v == "false" || v == "0") {
      value = false;
    } else {
      damaged = true;
    }
  };
  yes_no("fading", s.qso.fading);
  yes_no("qrm", s.qso.qrm);
  if (const std::string* value = file.find(section, "noise")) {
    const std::optional<int> noise = number_of(*value);
    if (noise && *noise >= 0 && *noise <= 10) {
      s.qso.noise = *noise;
    } else {
      damaged = true;
    }
  }
  if (const std::string* value = file.find(section, "break_in")) {
    const std::string v = lower_case(*value);
    if (v == "yes" || v == "on" || v == "true" || v == "1") {
      s.qso.break_in = true;
    } else if (v == "no" || v == "off" || v == "false" || v == "0") {
      s.qso.break_in = false;
    } else {
      damaged = true;
    }
  }
  if (const std::string* value = file.find(section, "show_copy")) {
    const std::string v = lower_case(*value);
    if (v == "yes" || v == "on" || v == "true" || v == "1") {
      s.qso.show_copy = true;
    } else if (v == "no" || v == "off" || v == "false" || v == "0") {
      s.qso.show_copy = false;
    } else {
      damaged = true;
    }
  }
  if (const std::string* value = file.find(section, "answers")) {
    const std::string v = lower_case(*value);
    if (v == "keyed" || v == "typed") {
      s.typed = v == "typed";
    } else {
      damaged = true;
    }
  }
  return s;
}

// The whole section is written, so a default becomes an explicit value and a damaged one is
// replaced by what the settings hold now.
void qso_settings_put(const QsoTrainerSettings& s, TrainerFile& file) {
  file.set(section, "call", s.call);
  file.set(section, "start",
           s.qso.start_mode == StartMode::operator_calls ? "operator" : "station");
  file.set(section, "speed", std::to_string(s.qso.speed_wpm));
  file.set(section, "show_copy", s.qso.show_copy ? "yes" : "no");
  file.set(section, "level", std::string(level_name(s.qso.level)));
  file.set(section, "fist", std::string(fist_name(s.qso.fist)));
  file.set(section, "break_in", s.qso.break_in ? "yes" : "no");
  file.set(section, "noise", std::to_string(s.qso.noise));
  file.set(section, "fading", s.qso.fading ? "yes" : "no");
  file.set(section, "qrm", s.qso.qrm ? "yes" : "no");
  file.set(section, "answers", s.typed ? "typed" : "keyed");
}

}  // namespace beeplo::qso
