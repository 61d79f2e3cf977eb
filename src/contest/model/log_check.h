// The operator's log, checked at the end of a run against what each station
// really sent and logged.
//
// A QSO counts when the call is a station's call, the exchange is what that
// station sent, and the station has the QSO in its log; the others are
// removed. The score is made by the contest's rules (contests.h):
//  - RST + serial: each good QSO a point; each wrong call and each QSO not
//    in the station's log costs one point more.
//  - CQ WPX, CQ WW: the good QSOs' points less a penalty of its points again
//    for each busted call, times the multipliers of the good QSOs.
// A wrong exchange and a duplicate are only removed. The score is never
// below 0; the rate is the good QSOs per hour of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contest/model/contests.h"
#include "contest/model/exchange.h"
#include "contest/model/station.h"

namespace beeplo::contest {

struct LogEntry {
  std::int64_t time_ns = 0;
  std::string call;                  // a valid call (normalize_call)
  std::string exchange_text;         // as typed, upper case, trimmed
  std::optional<Exchange> exchange;  // nothing when the typed one does not read
  int serial = 0;                    // the serial the operator sent

  bool operator==(const LogEntry&) const = default;
};

enum class Verdict {
  good,
  wrong_call,      // no station with this call was worked: not in any log
  not_in_log,      // the station is real but has no QSO with the operator
  wrong_exchange,  // the station sent another report or serial
  duplicate,       // the call is in the log already
  serial_copied,   // the station copied another serial than the one logged as sent
};

struct CheckedQso {
  LogEntry entry;
  Verdict verdict = Verdict::good;
  // For a wrong call: the call of the station most likely meant (the one
  // whose call is nearest among those that logged the operator), when its
  // call is at most two characters off; otherwise the call itself.
  std::string real_call;
  std::optional<Exchange> real_exchange;  // what that station sent
  int copied_serial = 0;                  // the serial the station copied, when it did
  std::optional<Place> place;             // of the call as logged
  int points = 0;                         // the QSO points it scores (0 unless good)
  std::string new_multipliers;            // the multipliers it brought: "K1", "zone 5, Peru"
};

// How a contest scores: its rules, the operator's place and the places of
// the calls (an empty place_of knows none).
struct Scoring {
  ContestKind kind = ContestKind::serial;
  std::optional<Place> mine;
  PlaceOf place_of;
};

// A log's score as it stands (live, before the check) or checked.
struct ContestScore {
  int qsos = 0;
  int points = 0;
  int multipliers = 0;  // 0 in the serial contest, which has none
  int score = 0;

  bool operator==(const ContestScore&) const = default;
};

// The score of the log as logged: every QSO good but the duplicates.
ContestScore claimed_score(const std::vector<LogEntry>& log, const Scoring& scoring);

struct RunCheck {
  std::vector<CheckedQso> qsos;
  int logged = 0;
  int good = 0;
  int wrong_calls = 0;
  int not_in_log = 0;
  int wrong_exchanges = 0;
  int duplicates = 0;
  int serials_copied = 0;  // QSOs whose serial the station copied otherwise
  // The stations that logged a QSO with the operator that no entry of the
  // log names (worked on the air, not logged).
  std::vector<std::string> not_logged;
  int qso_points = 0;   // of the good QSOs
  int penalty = 0;      // points taken off for busted calls (and NILs in the serial contest)
  int multipliers = 0;  // of the good QSOs; 0 in the serial contest
  int score = 0;
  std::string how;            // how the score was made, in a line
  int rate_per_hour = 0;      // good QSOs per hour of the run
  int raw_rate_per_hour = 0;  // logged QSOs per hour of the run
};

// Checks a log against the stations of a run (callers and others: a station
// on the air that logged nobody gives "not in log"), a run of run_minutes.
RunCheck check_log(const std::vector<LogEntry>& log, const std::vector<Station>& stations,
                   int run_minutes, const Scoring& scoring = {});

}  // namespace beeplo::contest
