#include "contest/model/log_check.h"

#include <algorithm>

#include "contest/model/calls.h"

namespace beeplo::contest {

namespace {

const Station* station_of(const std::vector<Station>& stations, const std::string& call) {
  for (const Station& station : stations) {
    if (station.call == call) return &station;
  }
  return nullptr;
}

// The station a wrong call most likely meant: the nearest call among those
// that logged the operator and that no entry of the log names, the one
// logged nearest in time on a tie.
const Station* meant_station(const std::vector<LogEntry>& log, const std::vector<Station>& stations,
                             const LogEntry& entry) {
  const Station* best = nullptr;
  int best_distance = 3;
  std::int64_t best_gap = 0;
  for (const Station& station : stations) {
    if (!station.logged_us) continue;
    const bool named = std::any_of(
        log.begin(), log.end(), [&](const LogEntry& other) { return other.call == station.call; });
    if (named) continue;
    const int distance = edit_distance(entry.call, station.call);
    const std::int64_t gap = station.left_ns > entry.time_ns ? station.left_ns - entry.time_ns
                                                             : entry.time_ns - station.left_ns;
    if (distance < best_distance || (distance == best_distance && gap < best_gap)) {
      best = &station;
      best_distance = distance;
      best_gap = gap;
    }
  }
  return best;
}

}  // namespace

RunCheck check_log(const std::vector<LogEntry>& log, const std::vector<Station>& stations,
                   int run_minutes) {
  RunCheck check;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const LogEntry& entry = log[i];
    CheckedQso qso;
    qso.entry = entry;
    qso.real_call = entry.call;
    const bool duplicate =
        std::any_of(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const LogEntry& earlier) { return earlier.call == entry.call; });
    const Station* station = station_of(stations, entry.call);
    if (duplicate) {
      qso.verdict = Verdict::duplicate;
      ++check.duplicates;
    } else if (station == nullptr) {
      qso.verdict = Verdict::wrong_call;
      ++check.wrong_calls;
      if (const Station* meant = meant_station(log, stations, entry)) {
        qso.real_call = meant->call;
        qso.real_exchange = meant->exchange();
      }
    } else if (!station->logged_us) {
      qso.verdict = Verdict::not_in_log;
      ++check.not_in_log;
    } else if (entry.exchange != station->exchange()) {
      qso.verdict = Verdict::wrong_exchange;
      ++check.wrong_exchanges;
    } else if (station->copied_serial != 0 && station->copied_serial != entry.serial) {
      qso.verdict = Verdict::serial_copied;
      ++check.serials_copied;
    } else {
      ++check.good;
    }
    if (station != nullptr) {
      qso.real_exchange = station->exchange();
      qso.copied_serial = station->copied_serial;
    }
    check.qsos.push_back(std::move(qso));
  }
  for (const Station& station : stations) {
    if (!station.logged_us) continue;
    const bool named = std::any_of(check.qsos.begin(), check.qsos.end(), [&](const CheckedQso& q) {
      return q.entry.call == station.call || q.real_call == station.call;
    });
    if (!named) check.not_logged.push_back(station.call);
  }
  check.logged = static_cast<int>(log.size());
  check.score = std::max(0, check.good - check.wrong_calls - check.not_in_log);
  const int minutes = std::max(1, run_minutes);
  check.rate_per_hour = check.good * 60 / minutes;
  check.raw_rate_per_hour = check.logged * 60 / minutes;
  return check;
}

}  // namespace beeplo::contest
