/*
 * Moves the contest settings and best scores between the key-and-text form of a TrainerFile and
 * typed structs, and derives the pile-up's configuration from them. Reading starts from a full set
 * of defaults, and a Reader then overwrites the fields whose text passes its checks, raising one
 * shared damaged flag for the rest. Scores pass through BestScores::add, which ranks them again.
 * Writing uses the same section and key names, so a setting has to be added on both sides to
 * survive a save and a load.
 */
#include "contest/model/contest_settings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "contest/model/calls.h"
#include "text/text.h"

namespace beeplo::contest {

namespace {

constexpr std::string_view section_name = "contest";
constexpr std::string_view single_calls_section = "contest.best.single_calls";
constexpr std::string_view pile_up_section = "contest.best.pile_up";
constexpr std::string_view pile_up_wpx_section = "contest.best.pile_up.wpx";
constexpr std::string_view pile_up_cqww_section = "contest.best.pile_up.cqww";
constexpr std::string_view echo_ladder_section = "contest.best.echo_ladder";

// Takes digits only: a sign, a blank or an empty text gives nullopt. The limit of 18 digits keeps
// the value below 10^18, which fits in 64 bits, so the multiplication cannot overflow. "407"
// builds up as 4, 40, 407.
std::optional<std::int64_t> parse_integer(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Upper case is folded first, so "Yes" and "ON" count; a word outside both lists gives nullopt,
// which on_off reports as damage.
std::optional<bool> parse_switch(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "yes" || lower == "on" || lower == "true" || lower == "1") return true;
  if (lower == "no" || lower == "off" || lower == "false" || lower == "0") return false;
  return std::nullopt;
}

// Holds references to the file and to the caller's damaged flag, so both must outlive it. The flag
// is only raised here, never cleared, so one bad value marks the whole read. The single-value
// methods leave the field as it was when the key is absent or its text is refused, which is why
// the defaults must be in place first.
class Reader {
 public:
  Reader(const TrainerFile& file, bool& damaged) : file_(file), damaged_(damaged) {}

  void number(std::string_view key, int& field, int low, int high) {
    const std::string* value = file_.find(section_name, key);
    if (value == nullptr) return;
    const std::optional<std::int64_t> number = parse_integer(*value);
    // The range is checked on the 64-bit value before the cast, so a number too large for int
    // cannot wrap round into the allowed range.
    if (number && *number >= low && *number <= high) {
      field = static_cast<int>(*number);
    } else {
      damaged_ = true;
    }
  }

  void on_off(std::string_view key, bool& field) {
    const std::string* value = file_.find(section_name, key);
    if (value == nullptr) return;
    if (const std::optional<bool> on = parse_switch(*value)) {
      field = *on;
    } else {
      damaged_ = true;
    }
  }

  void contest(std::string_view key, ContestKind& field) {
    const std::string* value = file_.find(section_name, key);
    if (value == nullptr) return;
    if (const std::optional<ContestKind> kind = contest_from_key(*value)) {
      field = *kind;
    } else {
      damaged_ = true;
    }
  }

  void call(std::string_view key, std::string& field) {
    const std::string* value = file_.find(section_name, key);
    // An empty call is not damage: trainer_settings_put writes one when no call is set yet.
    if (value == nullptr || value->empty()) return;
    const std::string call = normalize_call(*value);
    if (call.empty()) {
      damaged_ = true;
    } else {
      field = call;
    }
  }

  // Adds a section's lines to the mode's list. The line's key must be a number, but its value is
  // not used: the rank comes from the score, so lines out of order still end up best first.
  void scores(std::string_view section, Mode mode, BestScores& best) {
    const TrainerFile::Section* found = file_.section(section);
    if (found == nullptr) return;
    for (const TrainerFile::Entry& entry : found->entries) {
      const std::vector<std::string_view> words = text::words_of(entry.value);
      std::array<std::optional<std::int64_t>, 3> values;
      bool good = words.size() == 3 && parse_integer(entry.key).has_value();
      // Stops at the first word that is no number; the dereferences below rely on good meaning
      // that all three values are set.
      for (std::size_t i = 0; good && i < 3; ++i) {
        values[i] = parse_integer(words[i]);
        good = values[i].has_value();
      }
      // The upper limits keep both casts to int in range, and parse_integer gives no negatives. A
      // score of 0 passes here and is then dropped by add without being marked as damage.
      if (!good || *values[0] > 1'000'000'000 || *values[1] > 9999) {
        damaged_ = true;
        continue;
      }
      best.add({static_cast<int>(*values[0]), static_cast<int>(*values[1]), *values[2], mode});
    }
  }

 private:
  const TrainerFile& file_;
  bool& damaged_;
};

void write_scores(TrainerFile& file, std::string_view section, const std::vector<BestScore>& list) {
  // Erased first, so that a list shorter than the one in the file leaves no old ranks behind.
  file.erase(section);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const BestScore& entry = list[i];
    file.set(section, std::to_string(i + 1),
             std::to_string(entry.score) + " " + std::to_string(entry.speed_cpm) + " " +
                 std::to_string(entry.date));
  }
}

}  // namespace

ContestSettings default_contest_settings(int send_wpm) {
  ContestSettings settings;
  // A send speed of 3 becomes 5, and 120 becomes 99.
  settings.start_wpm = std::clamp(send_wpm, min_start_wpm, max_start_wpm);
  return settings;
}

TrainerSettings read_trainer_settings(const TrainerFile& file, int send_wpm) {
  TrainerSettings settings;
  settings.contest = default_contest_settings(send_wpm);
  Reader read(file, settings.damaged);
  ContestSettings& c = settings.contest;
  read.call("call", c.call);
  read.number("start_wpm", c.start_wpm, min_start_wpm, max_start_wpm);
  read.number("pitch_spread", c.pitch_spread_hz, 0, 1000);
  read.number("run_minutes", c.run_minutes, 1, 60);
  read.number("noise", c.noise, 0, 10);
  read.on_off("fading", c.fading);
  read.on_off("qrm", c.qrm);
  read.on_off("flutter", c.flutter);
  read.on_off("lids", c.lids);
  read.number("activity", c.activity, 1, 9);
  read.on_off("hand_key", c.hand_key);
  read.on_off("fixed_speed", c.fixed_speed);
  read.on_off("echo_ladder", c.echo_ladder);
  read.on_off("cut_numbers", c.cut_numbers);
  read.number("zone", c.zone, 0, max_cq_zone);
  read.contest("contest", c.contest);
  read.scores(single_calls_section, Mode::single_calls, settings.best);
  read.scores(pile_up_section, Mode::pile_up, settings.best);
  read.scores(pile_up_wpx_section, Mode::pile_up_wpx, settings.best);
  read.scores(pile_up_cqww_section, Mode::pile_up_cqww, settings.best);
  read.scores(echo_ladder_section, Mode::echo_ladder, settings.best);
  return settings;
}

// Writes every setting, even one still at its default. The damaged flag is not stored, and score
// lines refused at reading vanish here because their sections are rebuilt.
void trainer_settings_put(const TrainerSettings& settings, TrainerFile& file) {
  const ContestSettings& c = settings.contest;
  auto on_off = [](bool on) { return std::string(on ? "yes" : "no"); };
  file.set(section_name, "call", c.call);
  file.set(section_name, "start_wpm", std::to_string(c.start_wpm));
  file.set(section_name, "pitch_spread", std::to_string(c.pitch_spread_hz));
  file.set(section_name, "run_minutes", std::to_string(c.run_minutes));
  file.set(section_name, "noise", std::to_string(c.noise));
  file.set(section_name, "fading", on_off(c.fading));
  file.set(section_name, "qrm", on_off(c.qrm));
  file.set(section_name, "flutter", on_off(c.flutter));
  file.set(section_name, "lids", on_off(c.lids));
  file.set(section_name, "activity", std::to_string(c.activity));
  file.set(section_name, "hand_key", on_off(c.hand_key));
  file.set(section_name, "fixed_speed", on_off(c.fixed_speed));
  file.set(section_name, "echo_ladder", on_off(c.echo_ladder));
  file.set(section_name, "cut_numbers", on_off(c.cut_numbers));
  file.set(section_name, "zone", std::to_string(c.zone));
  file.set(section_name, "contest", std::string(contest_key(c.contest)));
  write_scores(file, single_calls_section, settings.best.of(Mode::single_calls));
  write_scores(file, pile_up_section, settings.best.of(Mode::pile_up));
  write_scores(file, pile_up_wpx_section, settings.best.of(Mode::pile_up_wpx));
  write_scores(file, pile_up_cqww_section, settings.best.of(Mode::pile_up_cqww));
  write_scores(file, echo_ladder_section, settings.best.of(Mode::echo_ladder));
}

// hand_key, fixed_speed and echo_ladder are not carried over.
PileupConfig pileup_config(const ContestSettings& settings) {
  PileupConfig config;
  config.my_call = settings.call;
  config.wpm = settings.start_wpm;
  config.pitch_spread_hz = settings.pitch_spread_hz;
  config.run_minutes = settings.run_minutes;
  config.noise = settings.noise;
  config.fading = settings.fading;
  config.flutter = settings.flutter;
  config.qrm = settings.qrm;
  config.lids = settings.lids;
  config.activity = settings.activity;
  config.cut_numbers = settings.cut_numbers;
  // A zone of 0 is handed on as it is, not yet resolved to a real zone.
  config.my_zone = settings.zone;
  config.contest = settings.contest;
  return config;
}

}  // namespace beeplo::contest
