/*
 * Simulates the stations that answer the operator, as a queue of timed events driven by the times
 * the caller passes in. An over first brings the clock up to date, then the stations decide on
 * their answers at once, and these wait in pending_ until run_until() moves them to outbox_, which
 * advance() hands out. Each start of an answer or a repeated call raises epoch_; while it has not
 * moved, hear() can take the last answers back and treat two overs as one. Stations that leave
 * stay in the list, because the final check needs them.
 */
#include "contest/model/pileup.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "contest/model/copy_marks.h"
#include "contest/model/morse_timing.h"
#include "random/band.h"

namespace beeplo::contest {

namespace {

// The largest time serves as "no event", so std::min and the comparisons work without a special
// case.
constexpr std::int64_t no_time = std::numeric_limits<std::int64_t>::max();
constexpr int min_station_wpm = 5;
constexpr int min_pitch_apart_hz = 30;
// Apart enough to be told apart at any of the callers' levels; kept where
// the pitch spread leaves room for it.
constexpr int separable_pitch_apart_hz = 300;

// The cast comes before the product: 3000 ms are 3,000,000,000 ns, more than a 32-bit int holds.
std::int64_t ms(int milliseconds) { return static_cast<std::int64_t>(milliseconds) * ns_per_ms; }

}  // namespace

Pileup::Pileup(PileupConfig config, CallDraw calls, std::uint64_t seed, std::int64_t start_ns)
    : config_(std::move(config)),
      calls_(calls),
      qrm_calls_(calls),
      random_(seed),
      start_ns_(start_ns),
      end_ns_(start_ns +
              static_cast<std::int64_t>(std::max(1, config_.run_minutes)) * 60 * ns_per_s),
      now_ns_(start_ns),
      operator_busy_until_ns_(start_ns) {
  // The limits are set before refill(), which reads all three. A negative spread would turn round
  // the bounds of the pitch draw in add_station().
  config_.wpm = std::max(min_station_wpm, config_.wpm);
  config_.activity = std::max(1, config_.activity);
  config_.pitch_spread_hz = std::max(0, config_.pitch_spread_hz);
  // The first callers get no recall time, so they stay silent until the operator is heard.
  refill(start_ns, false);
  if (config_.qrm) {
    QrmShape shape;
    // These bounds lie outside the callers' pitches: a spread of 400 Hz puts callers within 200 Hz
    // of the centre and gives 250 to 400 Hz here.
    shape.pitch_least_hz = config_.pitch_spread_hz / 2 + 50;
    shape.pitch_most_hz = config_.pitch_spread_hz / 2 + 200;
    shape.wpm = config_.wpm;
    shape.fading = config_.fading;
    // The changed seed gives the QRM a random sequence of its own, so its draws do not shift those
    // of the callers.
    qrm_.emplace(shape, seed ^ 0x5152'4D00'5152'4D00ULL, start_ns);
  }
}

// ---- The operator -----------------------------------------------------------

Message Pileup::enter_message(const Fields& fields) const {
  const std::string call = copy_form(fields.call);
  const std::string exchange = copy_form(fields.exchange);
  if (call.empty()) return Message::cq;
  if (is_partial_call(call)) return Message::his_call;
  if (exchange.empty()) {
    // Enter twice on the same call with no exchange typed sends call and exchange first, then
    // "NR?". A changed call starts again with call and exchange.
    return call != qso_call_sent_ || !exchange_sent_ ? Message::call_and_exchange
                                                     : Message::nr_query;
  }
  // An exchange is typed but no call has gone out yet, so the station has not been given the
  // operator's exchange, and nothing is logged at this point.
  if (qso_call_sent_.empty()) return Message::call_and_exchange;
  if (call != qso_call_sent_) return Message::corrected_tu_and_log;
  return Message::tu_and_log;
}

SendResult Pileup::send(Message message, const Fields& fields, std::int64_t t_ns) {
  // The clock moves first, so that an answer which has started by now raises epoch_ and hear()
  // does not take it back.
  run_until(t_ns);
  SendResult result;
  result.message = message == Message::enter ? enter_message(fields) : message;
  result.over =
      over_of(result.message, config_.my_call, copy_form(fields.call), exchange_text(serial()));
  // Returning here leaves the busy time, the QSO state and the stations as they were.
  if (result.over.text.empty()) return result;

  // A message asked for while the last one is still sent follows it after
  // a word gap.
  std::int64_t start = t_ns;
  if (operator_busy_until_ns_ > start) {
    start = operator_busy_until_ns_ + 7 * unit_ns_at_wpm(config_.wpm);
  }
  Transmission& own = result.own;
  own.id = next_transmission_id_++;
  own.station = 0;
  own.text = result.over.text;
  own.wpm = config_.wpm;
  own.start_ns = start;
  own.end_ns = start + duration_ns_at_wpm(own.text, config_.wpm);
  operator_busy_until_ns_ = own.end_ns;

  // Noted before log_qso() runs, since that clears both fields for the next QSO; noted afterwards,
  // the logged call would still look like one in progress.
  if (!result.over.call.empty()) qso_call_sent_ = result.over.call;
  if (result.over.exchange) exchange_sent_ = true;
  if (result.message == Message::cq) {
    qso_call_sent_.clear();
    exchange_sent_ = false;
  }
  if (result.message == Message::tu_and_log || result.message == Message::corrected_tu_and_log) {
    // The result stays empty when the call is not valid or the run is over, yet the over is sent
    // and heard all the same.
    result.logged = log_qso(fields, t_ns);
  }
  // The stations get the whole over now although it may end later. Their answers are timed from
  // its end and wait in pending_.
  hear(result.over, own.start_ns, own.end_ns);
  return result;
}

std::optional<LogEntry> Pileup::keyed(const Over& over, const Fields& fields, std::int64_t start_ns,
                                      std::int64_t end_ns) {
  // Unlike in send(), the over has been keyed already, so the clock goes to its end and not to its
  // start.
  run_until(end_ns);
  // When the clock has already passed the end, the over is moved up to now, since answers must not
  // start in the past; the start is then kept from lying behind the end.
  end_ns = std::max(end_ns, now_ns_);
  start_ns = std::min(start_ns, end_ns);
  operator_busy_until_ns_ = std::max(operator_busy_until_ns_, end_ns);
  if (!over.call.empty()) qso_call_sent_ = over.call;
  if (over.exchange) exchange_sent_ = true;
  // A serial keyed by hand is kept until log_qso() enters it as the one sent, in place of the
  // counted one.
  if (over.exchange_read && over.exchange_read->nr > 0) keyed_serial_ = over.exchange_read->nr;
  std::optional<LogEntry> logged;
  if (over.cq) {
    qso_call_sent_.clear();
    exchange_sent_ = false;
    keyed_serial_ = 0;
  } else if (over.tu) {
    Fields qso = fields;
    // With no valid call typed, the call that was last keyed is logged.
    if (normalize_call(qso.call).empty()) qso.call = qso_call_sent_;
    const std::string call = normalize_call(qso.call);
    // A TU also logs without a typed exchange when the station has copied the operator's. This is
    // asked before hear(), which logs the station on the same TU and so ends its active state.
    const bool worked_whole = std::any_of(
        stations_.begin(), stations_.end(),
        [&](const Station& s) { return s.call == call && s.active() && s.got_exchange; });
    if (!copy_form(qso.exchange).empty() || worked_whole) logged = log_qso(qso, end_ns);
  }
  hear(over, start_ns, end_ns);
  return logged;
}

std::optional<LogEntry> Pileup::log_qso(const Fields& fields, std::int64_t t_ns) {
  // An entry at the very end of the run still counts; one after it is refused before any state
  // changes.
  if (t_ns > end_ns_) return std::nullopt;
  LogEntry entry;
  entry.call = normalize_call(fields.call);
  if (entry.call.empty()) return std::nullopt;
  entry.time_ns = t_ns;
  entry.exchange_text = copy_form(fields.exchange);
  entry.exchange = parse_exchange(entry.exchange_text);
  entry.serial = keyed_serial_ > 0 ? keyed_serial_ : serial();
  log_.push_back(entry);
  // Enter sees an empty call from here on and treats the next typed call as a new QSO.
  qso_call_sent_.clear();
  exchange_sent_ = false;
  keyed_serial_ = 0;
  return entry;
}

bool Pileup::is_dupe(std::string_view call) const {
  const std::string normal = normalize_call(call);
  // Text that is no valid call gives an empty string and is not reported as a duplicate.
  return !normal.empty() && std::any_of(log_.begin(), log_.end(), [&](const LogEntry& entry) {
    return entry.call == normal;
  });
}

// ---- Time -------------------------------------------------------------------

std::vector<Transmission> Pileup::advance(std::int64_t t_ns) {
  run_until(t_ns);
  std::vector<Transmission> started;
  // The swap empties outbox_, so a transmission is handed out once. Those that started during
  // send() or keyed() are included here.
  started.swap(outbox_);
  return started;
}

std::optional<std::int64_t> Pileup::next_event_ns() const {
  std::int64_t next = no_time;
  if (!pending_.empty()) next = pending_.front().start_ns;
  for (const Station& station : stations_) {
    // These conditions have to match the ones in run_until(), or a caller waiting for this time
    // would wake to no event or miss one. A negative recall time means none is set.
    if (station.state == StationState::calling && station.recall_ns >= 0) {
      next = std::min(next, station.recall_ns);
    }
  }
  if (qrm_) next = std::min(next, qrm_->next_ns());
  if (next == no_time) return std::nullopt;
  return next;
}

void Pileup::run_until(std::int64_t t_ns) {
  for (;;) {
    // The earliest event by t: a transmission that starts, a caller that
    // calls again into silence, the QRM station. On a tie in that order.
    std::int64_t at = no_time;
    int kind = 0;
    Station* recaller = nullptr;
    if (!pending_.empty()) {
      at = pending_.front().start_ns;
      kind = 1;
    }
    for (Station& station : stations_) {
      // Strictly earlier, so at equal times the transmission found above goes first, and among
      // callers the one that stands first in the list.
      if (station.state == StationState::calling && station.recall_ns >= 0 &&
          station.recall_ns < at) {
        at = station.recall_ns;
        kind = 2;
        recaller = &station;
      }
    }
    if (qrm_ && qrm_->next_ns() < at) {
      at = qrm_->next_ns();
      kind = 3;
    }
    // Events at exactly t_ns still run; the loop goes on because an event can create another one
    // due by then.
    if (at == no_time || at > t_ns) break;
    now_ns_ = std::max(now_ns_, at);
    if (kind == 1) {
      outbox_.push_back(std::move(pending_.front()));
      pending_.erase(pending_.begin());
      // An answer is now on the air, so the over it belongs to can no longer be taken back and the
      // next over is a new one.
      ++epoch_;
    } else if (kind == 2) {
      ++epoch_;
      // Cleared before anything else, or a caller that keeps quiet would be found again on each
      // turn and the loop would not end. When it does call, the transmission is queued for this
      // same time and the next turn starts it.
      recaller->recall_ns = -1;
      // While the operator works a station, the polite callers wait.
      if (partner() == nullptr || recaller->lid) call_out(*recaller, at);
    } else {
      // epoch_ stays as it is here: a CQ from the QRM station is no answer to the operator, so the
      // last over can still be continued.
      qrm_event(at);
    }
  }
  now_ns_ = std::max(now_ns_, t_ns);
}

// ---- Hearing the operator ---------------------------------------------------

Pileup::Snapshot Pileup::snapshot() const {
  // These are the things that answering an over changes and that must be undone with it. The queue
  // is left out because process_over() clears it, and transmission ids are not turned back, so a
  // withdrawn answer leaves a gap in them.
  return {stations_, random_, calls_.position(), next_station_id_};
}

void Pileup::restore(const Snapshot& snapshot) {
  stations_ = snapshot.stations;
  random_ = snapshot.random;
  // With the random state and the position in the calls both set back, the repeated run draws from
  // the same point as the first.
  calls_.rewind(snapshot.call_position);
  next_station_id_ = snapshot.next_station_id;
}

void Pileup::hear(const Over& over, std::int64_t start_ns, std::int64_t end_ns) {
  bool join = false;
  if (last_over_ && last_over_->epoch == epoch_) {
    // An over joins the last one when answers to that are still waiting, whatever the pause, or
    // when it begins within join_ms of its end. "K1A" and then "5NN 001" before K1A has started
    // become one over with call and exchange, so K1A answers once and has the number.
    join = last_over_->answered || start_ns <= last_over_->end_ns + ms(config_.behaviour.join_ms);
  }
  LastOver now;
  if (join) {
    restore(last_over_->snapshot);
    now.over = last_over_->over;
    now.over.merge(over);
    now.start_ns = last_over_->start_ns;
    // The snapshot from before the first part is carried on, so a third part goes back to the same
    // point. It is moved out only after restore() has copied from it.
    now.snapshot = std::move(last_over_->snapshot);
  } else {
    now.over = over;
    now.start_ns = start_ns;
    now.snapshot = snapshot();
  }
  now.end_ns = end_ns;
  process_over(now.over, end_ns);
  now.epoch = epoch_;
  // Taken after process_over(), so it tells whether this over, with what was joined to it, has
  // brought any answer.
  now.answered = !pending_.empty();
  last_over_ = std::move(now);
}

// At most one station is in this state, because answer_call() closes the old partner before it
// sets another to working.
Station* Pileup::partner() {
  for (Station& station : stations_) {
    if (station.state == StationState::working) return &station;
  }
  return nullptr;
}

void Pileup::process_over(const Over& over, std::int64_t end_ns) {
  // The stations heard the operator: what they were about to send, they
  // hold, and they answer this over instead.
  pending_.clear();
  // Each caller's plan to call again is dropped as well. Those that neither answer nor call now
  // get a new time from call_out() or schedule_recalls(), or wait for the next over.
  for (Station& station : stations_) station.recall_ns = -1;
  // The answer comes first since it settles who was addressed and whether all may call, and
  // callers_call() needs both.
  const Answer answer = answer_over(over, end_ns);
  callers_call(answer, end_ns);
  // An over that started no QSO (a wrong call, a lone exchange) leaves the
  // frequency free: the callers that kept quiet call again after a while.
  if (partner() == nullptr) schedule_recalls(answer, end_ns);
}

Pileup::Answer Pileup::answer_over(const Over& over, std::int64_t end_ns) {
  if (!over.call.empty()) return answer_call(over, end_ns);
  Answer answer;
  Station* worked_now = partner();
  if (worked_now != nullptr) {
    // The partner counts as addressed even if this over ends its QSO, so a station dropped by a CQ
    // does not join the callers in the same moment.
    answer.addressed.push_back(worked_now->id);
    answer.all_call = answer_partner(*worked_now, over, end_ns);
  } else if (over.cq || over.tu || over.my_call) {
    answer.all_call = true;
  } else if (over.query || over.agn) {
    // Nobody is being worked: the callers are asked for their calls again.
    answer.all_call = true;
    for (Station& station : stations_) {
      if (station.state == StationState::calling) asked_again(station);
    }
  }
  return answer;
}

Pileup::Answer Pileup::answer_call(const Over& over, std::int64_t end_ns) {
  Answer answer;
  Station* worked_now = partner();
  Station* exact = nullptr;
  std::vector<Station*> nearly;
  for (Station& station : stations_) {
    if (!station.active()) continue;
    const CallMatch match = match_call(over.call, station.call);
    if (match == CallMatch::exact) exact = &station;
    if (match == CallMatch::nearly) nearly.push_back(&station);
  }
  // The right call is meant alone, however close other calls are.
  Station* worked = exact;
  // A single near match is worked when the over brings an exchange or it is the partner already. A
  // bare "K1?" that fits one waiting caller just makes it send its call.
  if (worked == nullptr && nearly.size() == 1 && (over.exchange || nearly[0] == worked_now)) {
    worked = nearly[0];
  }
  // Turning to another station, or to a call that fits none for certain, ends the QSO with the old
  // partner.
  if (worked_now != nullptr && worked_now != worked) close(*worked_now, end_ns);
  if (worked == nullptr) {
    for (Station* station : nearly) {
      answer.addressed.push_back(station->id);
      // Counted before the reply is built, so a station that slows down does so in this very
      // reply.
      asked_again(*station);
      reply(*station, station->call + " " + station->call, end_ns);
    }
    return answer;
  }
  answer.addressed.push_back(worked->id);
  // Read before the next line sets the state, which would make a station called for the first time
  // look like one already being worked.
  const bool again = worked->state == StationState::working && worked->sent_exchange;
  worked->state = StationState::working;
  if (over.exchange) {
    worked->got_exchange = true;
    worked->copied_serial = copied_serial(over);
  }
  // A corrected TU to a station that has the exchange ends the QSO without a reply and opens the
  // frequency to all callers.
  if (over.tu && worked->got_exchange) {
    log_station(*worked, end_ns);
    answer.all_call = true;
  } else if (worked == exact) {
    // The right call sent again without an exchange, after the station has given its own, is taken
    // as a request to repeat it.
    if (again && !over.exchange) asked_again(*worked);
    reply(*worked, worked->exchange_text(), end_ns);
    worked->sent_exchange = true;
  } else {
    // The operator has the call wrong, so the station sends it twice and adds its exchange if it
    // has copied the operator's: "K1? 5NN 001" brings "K1A K1A" and K1A's exchange.
    asked_again(*worked);
    std::string text = worked->call + " " + worked->call;
    if (worked->got_exchange) {
      text += " " + worked->exchange_text();
      worked->sent_exchange = true;
    }
    reply(*worked, text, end_ns);
  }
  return answer;
}

// The result becomes all_call: true when the QSO is over and every caller may call, false while
// the others are to wait.
bool Pileup::answer_partner(Station& station, const Over& over, std::int64_t end_ns) {
  if (over.cq) {
    close(station, end_ns);
    return true;
  }
  if (over.tu) {
    if (station.got_exchange) {
      log_station(station, end_ns);
      return true;
    }
    // A TU before the station has the number does not end the QSO; the station asks for it and
    // stays the partner.
    reply(station, "NR?", end_ns);
  } else if (over.exchange) {
    station.got_exchange = true;
    station.copied_serial = copied_serial(over);
    // Both exchanges have now passed, so the station confirms and logs. The result is still false,
    // and as no partner is left, process_over() gives the waiting callers a later time to call.
    if (station.sent_exchange) {
      reply(station, "TU", end_ns);
      log_station(station, end_ns);
    } else {
      reply(station, station.exchange_text(), end_ns);
      station.sent_exchange = true;
    }
  } else if (over.nr_query) {
    asked_again(station);
    reply(station, station.exchange_text(), end_ns);
    station.sent_exchange = true;
  } else if (over.query || over.agn) {
    asked_again(station);
    // Repeats whatever the station sent last, be it its call, "NR?" or its exchange, and falls
    // back on the exchange when it has sent nothing yet.
    reply(station, station.last_text.empty() ? station.exchange_text() : station.last_text, end_ns);
  }
  return false;
}

void Pileup::callers_call(const Answer& answer, std::int64_t end_ns) {
  // Who calls now: every caller when the frequency is open or the callers
  // were asked again, else the LIDs that were not meant. A caller out of
  // patience gives up instead, and new callers take the places.
  auto calls_now = [&](const Station& station) {
    return station.state == StationState::calling && (answer.all_call || station.lid) &&
           !answer.meant(station.id);
  };
  for (Station& station : stations_) {
    if (calls_now(station) && station.calls >= station.patience) {
      // The station is marked and not erased, since check() still compares the log with it and
      // call_in_use() keeps its call from being drawn again.
      station.state = StationState::gone;
      station.left_ns = end_ns;
    }
  }
  // Filled up before the callers are gathered, so newcomers can call in this same round.
  refill(end_ns, false);
  // Ids are kept instead of pointers, because call_out() can add stations through refill() and a
  // growing vector moves its elements.
  std::vector<int> callers;
  for (const Station& station : stations_) {
    if (calls_now(station)) callers.push_back(station.id);
  }
  for (const int id : callers) {
    for (Station& station : stations_) {
      if (station.id != id) continue;
      call_out(station, end_ns + station.reaction_ns +
                            random_.between(std::int64_t{0}, ms(config_.behaviour.jitter_ms)));
      // Leaving at once also matters for that reason: the loop's iterators may no longer be valid
      // after call_out().
      break;
    }
  }
}

void Pileup::schedule_recalls(const Answer& answer, std::int64_t end_ns) {
  for (Station& station : stations_) {
    // Callers that have just called already hold a time from call_out() and keep it; this is for
    // those that stayed silent.
    if (station.state != StationState::calling || station.recall_ns >= 0) continue;
    if (answer.meant(station.id)) continue;
    station.recall_ns = end_ns + random_.between(ms(config_.behaviour.recall_min_ms),
                                                 ms(config_.behaviour.recall_max_ms));
  }
}

// ---- The stations -----------------------------------------------------------

bool Pileup::call_in_use(const std::string& call) const {
  // The lists still hold stations that have left, so a call belongs to one station for the whole
  // run. check_log() relies on this, as it takes the first station with a given call.
  const auto same = [&](const Station& station) { return station.call == call; };
  return call == normalize_call(config_.my_call) ||
         std::any_of(stations_.begin(), stations_.end(), same) ||
         std::any_of(qrm_stations_.begin(), qrm_stations_.end(), same);
}

// The returned reference is good until the next station is added. The draws below share one random
// sequence, so adding, dropping or reordering one changes each later station of a given seed.
Station& Pileup::add_station(std::int64_t t_ns) {
  const Behaviour& b = config_.behaviour;
  Station station;
  station.id = next_station_id_++;
  station.call =
      calls_.next(random_, [this](const std::string& call) { return call_in_use(call); });
  station.report_text = random_.chance_per_mille(150) ? "599" : "5NN";
  station.nr = random_.between(1, 400);
  // Apart from the other callers: of up to eight draws the first 30 Hz from
  // every other, or else the one farthest from its nearest.
  const int half = config_.pitch_spread_hz / 2;
  // Below any real gap, so the first draw is taken in any case. With no other active caller the
  // gap is the largest int and the loop ends after one draw.
  int best_gap = -1;
  for (int attempt = 0; attempt < 8 && best_gap < min_pitch_apart_hz; ++attempt) {
    const int pitch = random_.between(-half, half);
    int gap = std::numeric_limits<int>::max();
    for (const Station& other : stations_) {
      if (other.active()) gap = std::min(gap, std::abs(other.pitch_offset_hz - pitch));
    }
    if (gap > best_gap) {
      best_gap = gap;
      station.pitch_offset_hz = pitch;
    }
  }
  if (best_gap < separable_pitch_apart_hz) {
    // A wide spread has room for callers that can be told apart: the point
    // of it farthest from every other caller, when that is far enough.
    std::vector<int> taken;
    for (const Station& other : stations_) {
      if (other.active()) taken.push_back(other.pitch_offset_hz);
    }
    std::sort(taken.begin(), taken.end());
    // The farthest point lies at an edge or halfway between two neighbours. With a spread of 600
    // Hz and one caller at -100, the edges -300 and 300 are 200 and 400 Hz away, so 300 is taken.
    std::vector<int> candidates = {-half, half};
    for (std::size_t i = 1; i < taken.size(); ++i) {
      candidates.push_back((taken[i - 1] + taken[i]) / 2);
    }
    for (const int pitch : candidates) {
      int gap = std::numeric_limits<int>::max();
      for (const int other : taken) gap = std::min(gap, std::abs(other - pitch));
      if (gap >= separable_pitch_apart_hz && gap > best_gap) {
        best_gap = gap;
        station.pitch_offset_hz = pitch;
      }
    }
  }
  const int percent = 100 + random_.between(-b.speed_spread_percent, b.speed_spread_percent);
  // Adding 50 rounds to the nearest: 25 wpm at 110 percent is 2750, and 2800 / 100 gives 28.
  station.wpm = std::max(min_station_wpm, (config_.wpm * percent + 50) / 100);
  station.level_db = random_.between(b.level_min_db, 0);
  if (config_.fading) {
    station.fading = band_fading_draw(random_);
  }
  if (config_.flutter && random_.chance_per_mille(b.flutter_per_mille)) {
    station.flutter_hz = random_.between(10, 30);
  }
  station.reaction_ns = ms(random_.between(b.reaction_min_ms, b.reaction_max_ms));
  station.patience = random_.between(b.patience_min, b.patience_max);
  station.slowdown_after = random_.between(b.slowdown_min, b.slowdown_max);
  station.careless = random_.chance_per_mille(b.careless_per_mille);
  station.lid = config_.lids && random_.chance_per_mille(b.lid_per_mille);
  station.calls_twice = random_.chance_per_mille(b.calls_twice_per_mille);
  station.cut_numbers = random_.chance_per_mille(b.cut_numbers_per_mille);
  if (config_.contest == ContestKind::cqww) {
    // The zone it sends: its country's from the list.
    const std::optional<Place> place = place_of(station.call);
    // Replaces the serial drawn above. A call whose zone is not known gets a random one, so the
    // station still has something to send.
    station.nr = place && place->cq_zone > 0 ? place->cq_zone : random_.between(1, 40);
    station.cut_numbers = false;
  }
  station.joined_ns = t_ns;
  stations_.push_back(std::move(station));
  return stations_.back();
}

void Pileup::refill(std::int64_t t_ns, bool into_silence) {
  auto active = [this] {
    return std::count_if(stations_.begin(), stations_.end(),
                         [](const Station& station) { return station.active(); });
  };
  while (active() < config_.activity) {
    Station& station = add_station(t_ns);
    // Into silence a newcomer sets its own time to call, because no over is being answered that
    // would prompt it. In the other cases it waits for callers_call() or the next over.
    if (into_silence) {
      station.recall_ns = t_ns + station.reaction_ns +
                          random_.between(std::int64_t{0}, ms(config_.behaviour.jitter_ms));
    }
  }
}

void Pileup::close(Station& station, std::int64_t t_ns) {
  // A station that has copied the exchange counts the QSO as made even without a TU.
  if (station.got_exchange) {
    log_station(station, t_ns);
  } else {
    station.state = StationState::calling;
    // Back among the callers it has to give its exchange afresh; left set, the next exchange from
    // the operator would get a "TU" in place of the number.
    station.sent_exchange = false;
  }
}

void Pileup::log_station(Station& station, std::int64_t t_ns) {
  station.state = StationState::logged;
  station.logged_us = true;
  // The leaving time also serves meant_station(), which uses it to choose between equally near
  // calls.
  station.left_ns = t_ns;
  station.recall_ns = -1;
}

void Pileup::asked_again(Station& station) {
  ++station.repeats;
  // A station slows down once at most, and a careless one not at all, however often it is asked.
  if (station.careless || station.slowed || station.repeats < station.slowdown_after) return;
  station.slowed = true;
  // The drop is at least 2 wpm: at 20 percent, 25 wpm falls by 5 to 20, while 6 wpm would fall to
  // 4 and is held at 5.
  const int slower = std::max(2, station.wpm * config_.behaviour.slowdown_percent / 100);
  station.wpm = std::max(min_station_wpm, station.wpm - slower);
}

void Pileup::call_out(Station& station, std::int64_t start_ns) {
  if (station.calls >= station.patience) {
    station.state = StationState::gone;
    station.left_ns = start_ns;
    station.recall_ns = -1;
    // The new callers may move the vector's elements, so the station is not touched after this
    // call. They call by themselves when nobody is being worked.
    refill(start_ns, partner() == nullptr);
    return;
  }
  ++station.calls;
  const std::string text = station.calls_twice ? station.call + " " + station.call : station.call;
  Transmission transmission = transmission_of(station, text, start_ns);
  station.last_text = text;
  // Counted from the end of this call, so a station does not call again on top of itself.
  station.recall_ns = transmission.end_ns + ms(random_.between(config_.behaviour.recall_min_ms,
                                                               config_.behaviour.recall_max_ms));
  schedule(std::move(transmission));
}

void Pileup::reply(Station& station, const std::string& text, std::int64_t over_end_ns) {
  const std::int64_t start = over_end_ns + station.reaction_ns +
                             random_.between(std::int64_t{0}, ms(config_.behaviour.jitter_ms));
  // Kept for "?" and AGN, which make the partner repeat it.
  station.last_text = text;
  schedule(transmission_of(station, text, start));
}

Transmission Pileup::transmission_of(const Station& station, const std::string& text,
                                     std::int64_t start_ns) {
  Transmission transmission;
  // Numbered when built and not when started, so ids need not follow the order on the air.
  transmission.id = next_transmission_id_++;
  transmission.station = station.id;
  transmission.text = text;
  transmission.pitch_offset_hz = station.pitch_offset_hz;
  transmission.wpm = station.wpm;
  transmission.level_db = station.level_db;
  transmission.fading = station.fading;
  transmission.flutter_hz = station.flutter_hz;
  transmission.start_ns = start_ns;
  transmission.end_ns = start_ns + duration_ns_at_wpm(text, station.wpm);
  return transmission;
}

void Pileup::schedule(Transmission transmission) {
  // Keeps pending_ sorted by start, which lets run_until() and next_event_ns() look at its front
  // alone; equal starts stay in the order they were added.
  auto later = std::upper_bound(
      pending_.begin(), pending_.end(), transmission,
      [](const Transmission& a, const Transmission& b) { return a.start_ns < b.start_ns; });
  pending_.insert(later, std::move(transmission));
}

// ---- The station calling CQ close by ----------------------------------------

void Pileup::qrm_event(std::int64_t t_ns) {
  if (qrm_->new_station()) {
    Station station;
    // These ids count down while those of the callers count up, so the two series move apart.
    station.id = next_qrm_id_--;
    station.call = qrm_calls_.next(qrm_->random(),
                                   [this](const std::string& call) { return call_in_use(call); });
    const QrmStation& drawn = qrm_->cq();
    station.pitch_offset_hz = drawn.pitch_offset_hz;
    station.wpm = std::max(min_station_wpm, drawn.wpm);
    station.level_db = drawn.level_db;
    station.fading = drawn.fading;
    station.joined_ns = t_ns;
    station.state = StationState::gone;  // never in the pile-up
    qrm_stations_.push_back(std::move(station));
  } else {
    // Either branch calls cq() once for the event; here the station is known already, so the
    // result is not needed.
    qrm_->cq();
  }
  Station& station = qrm_stations_.back();
  Transmission transmission = transmission_of(station, "CQ " + station.call + " TEST", t_ns);
  station.last_text = transmission.text;
  if (qrm_->sent(transmission.end_ns)) station.left_ns = transmission.end_ns;
  // It goes straight to outbox_ since it starts now; in pending_ the operator's next over would
  // wipe it out.
  outbox_.push_back(std::move(transmission));
}

// ---- The end ----------------------------------------------------------------

RunCheck Pileup::check() const {
  std::vector<Station> heard = stations_;
  // The QRM stations are included so that logging one of them comes out as not in its log, not as
  // a call that does not exist.
  heard.insert(heard.end(), qrm_stations_.begin(), qrm_stations_.end());
  return check_log(log_, heard, config_.run_minutes, scoring());
}

Mode pile_up_mode(ContestKind kind) {
  switch (kind) {
    case ContestKind::wpx:
      return Mode::pile_up_wpx;
    case ContestKind::cqww:
      return Mode::pile_up_cqww;
    case ContestKind::serial:
      break;
  }
  return Mode::pile_up;
}

BestScore Pileup::best_entry(std::int64_t date) const {
  // Five characters a minute make one word a minute, so 25 wpm are stored as 125. The score comes
  // from a full check of the log so far.
  return {check().score, config_.wpm * 5, date, pile_up_mode(config_.contest)};
}

std::optional<Place> Pileup::place_of(std::string_view call) const {
  if (!config_.place_of) return std::nullopt;
  return config_.place_of(call);
}

Scoring Pileup::scoring() const {
  return {config_.contest, place_of(config_.my_call), config_.place_of};
}

std::string Pileup::exchange_text(int serial) const {
  if (config_.contest == ContestKind::cqww) {
    // In this contest the operator sends a zone, so the serial passed in plays no part in the
    // text.
    return "5NN " + std::to_string(operator_zone(config_.my_zone, place_of(config_.my_call)));
  }
  return "5NN " + serial_text(serial, config_.cut_numbers);
}

}  // namespace beeplo::contest
