// The contest trainer's settings and best scores in the trainers' settings
// file (settings/trainer_file.h).
//
// The settings are the keys of section [contest]; the best scores of each
// mode are a section of their own, [contest.best.single_calls] and
// [contest.best.pile_up], one line a rank: "1 = score speed_cpm date" (date
// in calendar seconds). Settings and scores share the one file, so one
// atomic write keeps both, and the QSO trainer adds its own sections.
//
//   key            values        default
//   call           a callsign    empty: asked at first use
//   start_wpm      5 to 99       the code trainer's send speed
//   pitch_spread   0 to 1000 Hz  300
//   run_minutes    1 to 60       10
//   noise          0 to 10       3
//   fading         yes / no      yes
//   qrm            yes / no      no
//   flutter        yes / no      no
//   lids           yes / no      no
//   activity       1 to 9        3
//   hand_key       yes / no      no
//   fixed_speed    yes / no      no: Single Calls at the start speed throughout
//   echo_ladder    yes / no      no: Single Calls answered on the hand key
//   cut_numbers    yes / no      no: the operator's serials sent cut (TT7)
//   zone           0 to 40       0: the CQ zone sent in CQ WW is the call's
//                                 country's (a call the country list does
//                                 not know: asked at the Pile-Up's start)
//   contest        serial / wpx / cqww   serial: RST + serial, CQ WPX, CQ WW
//
// The Pile-Up's best scores are kept per contest: [contest.best.pile_up]
// (RST + serial), [contest.best.pile_up.wpx], [contest.best.pile_up.cqww];
// the echo ladder's (Single Calls on the hand key) in
// [contest.best.echo_ladder].
//
// A missing key takes its default. A value out of range or unreadable takes
// its default and marks the settings damaged, and so does a damaged score
// line (which is left out); a damaged file as a whole is read as an empty
// one (settings/trainer_files.h), which gives all the defaults.
// The screens show a notice when the file was damaged; it is written
// whole again at the next save.
#pragma once

#include <string>
#include <string_view>

#include "contest/model/best_scores.h"
#include "contest/model/contests.h"
#include "contest/model/pileup.h"
#include "settings/trainer_file.h"

namespace beeplo::contest {

struct ContestSettings {
  std::string call;
  int start_wpm = 20;
  int pitch_spread_hz = 300;
  int run_minutes = 10;
  int noise = 3;
  bool fading = true;
  bool qrm = false;
  bool flutter = false;
  bool lids = false;
  int activity = 3;
  bool hand_key = false;
  bool fixed_speed = false;
  bool echo_ladder = false;
  bool cut_numbers = false;
  int zone = 0;  // the operator's CQ zone; 0: the country list's
  ContestKind contest = ContestKind::serial;

  bool operator==(const ContestSettings&) const = default;
};

inline constexpr int min_start_wpm = 5;
inline constexpr int max_start_wpm = 99;

// The defaults, with the start speed the code trainer's send speed (kept
// within 5 to 99 wpm).
ContestSettings default_contest_settings(int send_wpm);

struct TrainerSettings {
  ContestSettings contest;
  BestScores best;
  bool damaged = false;
};

// Reads the contest's keys and scores from the file (empty when there is
// no file).
TrainerSettings read_trainer_settings(const TrainerFile& file, int send_wpm);

// Sets the contest's keys and scores in the file; the other trainers'
// sections and the keys the contest does not know stay as they are.
void trainer_settings_put(const TrainerSettings& settings, TrainerFile& file);

// The pile-up's configuration from the settings; the operator's speed is
// the start speed.
PileupConfig pileup_config(const ContestSettings& settings);

}  // namespace beeplo::contest
