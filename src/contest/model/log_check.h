// The operator's log, checked at the end of a run against what each station
// really sent and logged.
//
// A QSO counts when the call is a station's call, the exchange is what that
// station sent, and the station has the QSO in its log. Each wrong call and
// each QSO not in the station's log costs one QSO more, as in the big
// contests; a wrong exchange and a duplicate only do not count. The score
// is the good QSOs less those penalties (never below 0); the rate is the
// good QSOs per hour of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
};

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
  int score = 0;
  int rate_per_hour = 0;      // good QSOs per hour of the run
  int raw_rate_per_hour = 0;  // logged QSOs per hour of the run
};

// Checks a log against the stations of a run (callers and others: a station
// on the air that logged nobody gives "not in log"), a run of run_minutes.
RunCheck check_log(const std::vector<LogEntry>& log, const std::vector<Station>& stations,
                   int run_minutes);

}  // namespace beeplo::contest
