/*
 * Scores a log in two ways: as claimed, with repeated calls skipped, and as checked against what
 * the stations sent and logged. The check gives each entry one verdict from a chain of tests, adds
 * up points and penalties on the way, then looks for stations that logged the operator but were
 * not matched, and last works out score and rates. Both ways share the multiplier bookkeeping and
 * the final formula, so they differ in which QSOs count and in the penalty.
 */
#include "contest/model/log_check.h"

#include <algorithm>

#include "contest/model/calls.h"

namespace beeplo::contest {

namespace {

// The result points into the caller's vector and holds while that vector is unchanged; null means
// that no station has the call.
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
  // Starting at 3 admits calls at most two characters off; the gap of 0 cannot win a tie at 3,
  // since no gap is below 0.
  int best_distance = 3;
  std::int64_t best_gap = 0;
  for (const Station& station : stations) {
    if (!station.logged_us) continue;
    const bool named = std::any_of(
        log.begin(), log.end(), [&](const LogEntry& other) { return other.call == station.call; });
    if (named) continue;
    const int distance = edit_distance(entry.call, station.call);
    // The smaller time is taken from the larger, so a station that left before the entry and one
    // that left after it compare alike.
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

// The multipliers worked so far; add() gives the new ones a QSO brings.
class Multipliers {
 public:
  explicit Multipliers(ContestKind kind) : kind_(kind) {}

  std::string add(const std::string& call, const std::optional<Place>& place) {
    std::string added;
    // The item is the key for spotting repeats and the shown text goes to the report: zone 5 is
    // kept as "5" and shown as "zone 5". An empty item brings nothing.
    const auto take = [&](std::vector<std::string>& seen, std::string item, std::string shown) {
      if (item.empty() || std::find(seen.begin(), seen.end(), item) != seen.end()) return;
      seen.push_back(std::move(item));
      if (!added.empty()) added += ", ";
      added += shown;
    };
    // The serial contest enters neither branch, so its lists stay empty and count() gives 0.
    if (kind_ == ContestKind::wpx) {
      const std::string prefix = wpx_prefix(call);
      take(prefixes_, prefix, prefix);
    } else if (kind_ == ContestKind::cqww && place) {
      take(zones_, std::to_string(place->cq_zone), "zone " + std::to_string(place->cq_zone));
      take(countries_, place->country, place->country);
    }
    return added;
  }
  int count() const {
    return static_cast<int>(prefixes_.size() + zones_.size() + countries_.size());
  }

 private:
  ContestKind kind_;
  std::vector<std::string> prefixes_;
  std::vector<std::string> zones_;
  std::vector<std::string> countries_;
};

std::optional<Place> place_of(const Scoring& scoring, const std::string& call) {
  if (!scoring.place_of) return std::nullopt;
  return scoring.place_of(call);
}

int total(ContestKind kind, int points, int multipliers) {
  // Points are held at 0 before multiplying, so a penalty larger than the points gives 0, not a
  // negative score.
  const int score = std::max(0, points);
  return kind == ContestKind::serial ? score : score * multipliers;
}

}  // namespace

ContestScore claimed_score(const std::vector<LogEntry>& log, const Scoring& scoring) {
  ContestScore claimed;
  Multipliers multipliers(scoring.kind);
  std::vector<std::string> worked;
  for (const LogEntry& entry : log) {
    // The first entry of a call counts and later ones are passed over, as check_log() does for
    // duplicates.
    if (std::find(worked.begin(), worked.end(), entry.call) != worked.end()) continue;
    worked.push_back(entry.call);
    const std::optional<Place> place = place_of(scoring, entry.call);
    ++claimed.qsos;
    claimed.points += qso_points(scoring.kind, scoring.mine, place);
    multipliers.add(entry.call, place);
  }
  claimed.multipliers = multipliers.count();
  claimed.score = total(scoring.kind, claimed.points, claimed.multipliers);
  return claimed;
}

RunCheck check_log(const std::vector<LogEntry>& log, const std::vector<Station>& stations,
                   int run_minutes, const Scoring& scoring) {
  Multipliers multipliers(scoring.kind);
  RunCheck check;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const LogEntry& entry = log[i];
    CheckedQso qso;
    qso.entry = entry;
    qso.real_call = entry.call;
    qso.place = place_of(scoring, entry.call);
    const int points = qso_points(scoring.kind, scoring.mine, qso.place);
    // The search stops before entry i, so the first of several equal calls is judged on its merits
    // and the later ones are duplicates, even when the first turned out bad.
    const bool duplicate =
        std::any_of(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const LogEntry& earlier) { return earlier.call == entry.call; });
    const Station* station = station_of(stations, entry.call);
    // The order of the tests matters: a repeated unknown call is a duplicate and costs its penalty
    // once, and the station pointer is tested for null before the branches below use it.
    if (duplicate) {
      qso.verdict = Verdict::duplicate;
      ++check.duplicates;
    } else if (station == nullptr) {
      qso.verdict = Verdict::wrong_call;
      ++check.wrong_calls;
      check.penalty += points;
      if (const Station* meant = meant_station(log, stations, entry)) {
        qso.real_call = meant->call;
        qso.real_exchange = meant->exchange();
      }
    } else if (!station->logged_us) {
      qso.verdict = Verdict::not_in_log;
      ++check.not_in_log;
      // Under the other rules such a QSO is just removed, without a penalty.
      if (scoring.kind == ContestKind::serial) check.penalty += points;
    } else if (entry.exchange != station->exchange()) {
      qso.verdict = Verdict::wrong_exchange;
      ++check.wrong_exchanges;
    } else if (station->copied_serial != 0 && station->copied_serial != entry.serial) {
      qso.verdict = Verdict::serial_copied;
      ++check.serials_copied;
    } else {
      ++check.good;
      qso.points = points;
      check.qso_points += points;
      // Multipliers are added in this branch alone, so a bad QSO cannot use one up: the next good
      // QSO with the same prefix still brings it.
      qso.new_multipliers = multipliers.add(entry.call, qso.place);
    }
    // This also fills in duplicates. A wrong call has no station here and keeps what
    // meant_station() gave it.
    if (station != nullptr) {
      qso.real_exchange = station->exchange();
      qso.copied_serial = station->copied_serial;
    }
    check.qsos.push_back(std::move(qso));
  }
  for (const Station& station : stations) {
    if (!station.logged_us) continue;
    // The real call is compared too, so a station matched to a wrong call is not listed a second
    // time as unlogged.
    const bool named = std::any_of(check.qsos.begin(), check.qsos.end(), [&](const CheckedQso& q) {
      return q.entry.call == station.call || q.real_call == station.call;
    });
    if (!named) check.not_logged.push_back(station.call);
  }
  check.logged = static_cast<int>(log.size());
  check.multipliers = multipliers.count();
  // With 20 points, a penalty of 4 and 3 multipliers the score is 16 x 3 = 48, and the line below
  // reads "Score 48 = (20 points - 4 for busted) x 3 mult."
  check.score = total(scoring.kind, check.qso_points - check.penalty, check.multipliers);
  const std::string score = "Score " + std::to_string(check.score) + " = ";
  const std::string points = std::to_string(check.qso_points) + " points";
  const std::string penalty = std::to_string(check.penalty);
  if (scoring.kind == ContestKind::serial) {
    check.how = score + points + (check.penalty > 0 ? " - " + penalty + " for busted and NIL" : "");
  } else {
    check.how = score +
                (check.penalty > 0 ? "(" + points + " - " + penalty + " for busted)" : points) +
                " x " + std::to_string(check.multipliers) + " mult.";
  }
  // At least one minute keeps the divisions below defined. Multiplying first keeps precision: 45
  // good QSOs in 30 minutes give 2700 / 30 = 90 an hour.
  const int minutes = std::max(1, run_minutes);
  check.rate_per_hour = check.good * 60 / minutes;
  check.raw_rate_per_hour = check.logged * 60 / minutes;
  return check;
}

}  // namespace beeplo::contest
