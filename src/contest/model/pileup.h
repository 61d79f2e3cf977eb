// The Pile-Up: several stations answer the operator's CQ at once.
//
// The model is driven by two calls and never reads a clock:
//   send(message, fields, t)   the operator sent a message at time t (or
//                              keyed(...) for an over keyed on the hand key);
//   advance(t)                 time went on to t: the stations'
//                              transmissions that start by then.
// Both give data for the sound layer: each transmission is a text with its
// station, pitch offset, speed, level, fading and flutter, its start and its
// computed end (see morse_timing.h for the keying). A transmission once
// handed out by advance() is never taken back. A caller that schedules
// sound ahead passes advance() the time it schedules up to; the stations
// then decide that much earlier whether to hold while the operator sends.
// Times are nanoseconds on any clock the caller likes.
//
// How the stations behave:
//  - A CQ, a TU or the operator's call alone opens the frequency: every
//    caller answers with its call (some send it twice) after its own
//    reaction time.
//  - The right call is answered with the exchange (report and serial);
//    only that station answers, even when others have similar calls.
//  - A nearly right call (one character off, a partial with '?', or a part
//    of the call such as K1ABC for K1ABC/P) is answered with the call sent
//    twice, so the operator can correct it; when the over held the
//    operator's exchange and only one station is meant, that station works
//    the operator and sends its exchange after its call. Two callers that
//    both fit a partial call both answer; the one not worked calls again at
//    the next CQ or TU.
//  - A wrong call is ignored; the callers call again after the silence
//    that follows.
//  - "?" and AGN bring the last message again (the calls of the callers
//    when nobody is being worked); NR? brings the exchange.
//  - The station being worked logs the QSO once it has the operator's
//    exchange and the operator says TU, calls CQ or calls another station;
//    a TU without the operator's exchange gets "NR?", and an exchange sent
//    after its own brings "TU".
//  - Each repeat a caller is asked for counts; after two or three of them
//    (its own number) it slows down by a quarter, unless it is careless.
//  - A caller gives up after calling 4 to 8 times (its patience) without
//    being worked. A caller that called and heard nothing calls again after
//    1.5 to 3.5 s of silence, unless another station is being worked.
//  - LIDs call after every over, also while another station is worked.
//  - New callers come as callers leave, so the pile-up keeps its activity.
//  - With QRM on, a station close by calls CQ now and then, hearing
//    nobody.
// A message sent before any station began to answer the last one (or
// within half a second of it when nobody answered) goes on with the same
// over: the stations answer both together (F5 then F2 is one call and
// exchange).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contest/model/best_scores.h"
#include "contest/model/calls.h"
#include "contest/model/exchange.h"
#include "contest/model/log_check.h"
#include "contest/model/over.h"
#include "contest/model/station.h"
#include "random/band.h"
#include "random/random.h"

namespace beeplo::contest {

// How the callers behave; the defaults are the trainer's.
struct Behaviour {
  int lid_per_mille = 250;          // callers that are LIDs, when LIDs are on
  int careless_per_mille = 250;     // callers that never slow down
  int calls_twice_per_mille = 300;  // callers that send their call twice
  int cut_numbers_per_mille = 400;  // callers that send their serial cut
  int flutter_per_mille = 300;      // callers with flutter, when flutter is on
  int speed_spread_percent = 15;    // a caller's speed: the operator's ± this
  int level_min_db = -20;           // levels from this to 0 dB
  int patience_min = 4;             // calls before a caller gives up
  int patience_max = 8;
  int slowdown_min = 2;  // repeats asked for before a caller slows down
  int slowdown_max = 3;
  int slowdown_percent = 25;
  int reaction_min_ms = 150;  // a caller's own reaction time
  int reaction_max_ms = 600;
  int jitter_ms = 250;       // added to the reaction time at each answer
  int recall_min_ms = 1500;  // silence before a caller calls again
  int recall_max_ms = 3500;
  int join_ms = 500;  // a message this soon after an unanswered one joins it
};

struct PileupConfig {
  std::string my_call;  // the operator's call; the screens ask for it first
  int wpm = 25;         // the operator's speed
  int pitch_spread_hz = 300;
  int run_minutes = 10;
  int noise = 3;  // 0 (none) to 10, for the sound layer
  bool fading = true;
  bool flutter = false;
  bool qrm = false;
  bool lids = false;
  int activity = 3;          // callers in the pile-up
  bool cut_numbers = false;  // the operator sends the serial cut ("5NN TT7")
  int my_zone = 0;           // the operator's CQ zone; 0: his call's place's
  ContestKind contest = ContestKind::serial;
  // The places of calls, for the CQ zones, QSO points and multipliers (and
  // the countries the screen shows); empty: none known.
  PlaceOf place_of;
  Behaviour behaviour;
};

// What the operator has typed.
struct Fields {
  std::string call;
  std::string exchange;
};

struct SendResult {
  Message message = Message::cq;  // what was sent (Enter resolved)
  Over over;                      // the message as the stations hear it
  // The operator's transmission: station 0, pitch offset 0, the
  // operator's speed; it starts at t, or after the message still being
  // sent. Empty text (and nothing sent) for F5 with no call typed.
  Transmission own;
  std::optional<LogEntry> logged;  // the QSO logged by Enter's TU
};

// The Pile-Up's best-score list of a contest.
Mode pile_up_mode(ContestKind kind);

class Pileup {
 public:
  // `calls` draws the callers' calls; seed makes the run; the run lasts
  // config.run_minutes from start_ns. The callers are there from the start
  // and answer the first CQ.
  Pileup(PileupConfig config, CallDraw calls, std::uint64_t seed, std::int64_t start_ns);

  // The operator sent a message with the typed fields at time t.
  SendResult send(Message message, const Fields& fields, std::int64_t t_ns);

  // The operator keyed an over on the hand key from start to end (end:
  // when the over was known to be finished); read_over made `over` of the
  // decoded text. A TU logs the QSO when an exchange is typed, or when the
  // station worked has the operator's exchange (a QSO keyed whole): with
  // the call typed, else the call keyed, and the serial keyed, else the
  // run's count.
  std::optional<LogEntry> keyed(const Over& over, const Fields& fields, std::int64_t start_ns,
                                std::int64_t end_ns);

  // Logs the typed QSO without sending anything; nothing when no valid call
  // is typed or the run is over.
  std::optional<LogEntry> log_qso(const Fields& fields, std::int64_t t_ns);

  // Time went on to t: the stations' transmissions that start by then, in
  // order of their start.
  std::vector<Transmission> advance(std::int64_t t_ns);

  // When the next transmission or decision of the stations is due, if any:
  // the time to call advance() again at the latest.
  std::optional<std::int64_t> next_event_ns() const;

  // What Enter sends now with these fields, as contest loggers do: CQ when
  // no call is typed; the call alone when it holds '?'; call and exchange
  // when the call was not yet answered; NR? when the exchange was sent and
  // none is typed; TU and log when the exchange is in (the corrected call
  // first, when the call was changed since it was sent).
  Message enter_message(const Fields& fields) const;

  std::int64_t start_ns() const { return start_ns_; }
  std::int64_t end_ns() const { return end_ns_; }
  bool finished(std::int64_t t_ns) const { return t_ns >= end_ns_; }
  // The serial the operator's exchange sends now.
  int serial() const { return static_cast<int>(log_.size()) + 1; }
  // The operator's exchange as sent with a serial: "5NN 007", cut "5NN TT7";
  // in CQ WW the operator's CQ zone ("5NN 14"; operator_zone).
  std::string exchange_text(int serial) const;
  // The place of a call (the operator's, a caller's, a typed one).
  std::optional<Place> place_of(std::string_view call) const;
  // The scoring of the run's contest, and the log's score as it stands.
  Scoring scoring() const;
  ContestScore claimed() const { return claimed_score(log_, scoring()); }
  const PileupConfig& config() const { return config_; }

  const std::vector<LogEntry>& log() const { return log_; }
  // Whether a typed call is in the log already (logging it again is a
  // dupe, whatever the exchange).
  bool is_dupe(std::string_view call) const;
  // Every caller of the run, those gone included; the QRM stations apart.
  const std::vector<Station>& stations() const { return stations_; }
  const std::vector<Station>& qrm_stations() const { return qrm_stations_; }

  // The log checked against what the stations sent and logged.
  RunCheck check() const;
  BestScore best_entry(std::int64_t date) const;

 private:
  struct Snapshot {
    std::vector<Station> stations;
    Random random{0};
    std::size_t call_position = 0;
    int next_station_id = 1;
  };
  struct LastOver {
    Over over;
    std::int64_t start_ns = 0;
    std::int64_t end_ns = 0;
    Snapshot snapshot;
    std::uint64_t epoch = 0;
    bool answered = false;
  };

  void run_until(std::int64_t t_ns);
  void hear(const Over& over, std::int64_t start_ns, std::int64_t end_ns);
  // What an over did: the stations it meant, and whether every caller
  // calls now (the frequency was opened, or the callers asked again).
  struct Answer {
    std::vector<int> addressed;
    bool all_call = false;
    bool meant(int id) const {
      return std::find(addressed.begin(), addressed.end(), id) != addressed.end();
    }
  };
  // The stations answer an over: they hold what they were about to send,
  // the stations it meant answer it, then the callers call and the quiet
  // ones call again later.
  void process_over(const Over& over, std::int64_t end_ns);
  Answer answer_over(const Over& over, std::int64_t end_ns);
  Answer answer_call(const Over& over, std::int64_t end_ns);
  // The serial a station copies of an exchange: the one keyed, as read,
  // else the one the trainer sent.
  int copied_serial(const Over& over) const {
    return over.exchange_read && over.exchange_read->nr > 0 ? over.exchange_read->nr : serial();
  }
  // Returns whether the over opened the frequency (the QSO ended).
  bool answer_partner(Station& partner, const Over& over, std::int64_t end_ns);
  void callers_call(const Answer& answer, std::int64_t end_ns);
  void schedule_recalls(const Answer& answer, std::int64_t end_ns);
  Snapshot snapshot() const;
  void restore(const Snapshot& snapshot);

  Station* partner();
  Station& add_station(std::int64_t t_ns);
  void refill(std::int64_t t_ns, bool into_silence);
  void close(Station& station, std::int64_t t_ns);
  void log_station(Station& station, std::int64_t t_ns);
  void asked_again(Station& station);
  void call_out(Station& station, std::int64_t start_ns);
  void reply(Station& station, const std::string& text, std::int64_t over_end_ns);
  Transmission transmission_of(const Station& station, const std::string& text,
                               std::int64_t start_ns);
  void schedule(Transmission transmission);
  void qrm_event(std::int64_t t_ns);
  bool call_in_use(const std::string& call) const;

  PileupConfig config_;
  CallSource calls_;
  CallSource qrm_calls_;
  Random random_;
  std::int64_t start_ns_;
  std::int64_t end_ns_;
  std::int64_t now_ns_;

  std::vector<Station> stations_;
  int next_station_id_ = 1;
  std::vector<Transmission> pending_;  // not started, by start time
  std::vector<Transmission> outbox_;   // started, not yet handed out
  std::uint64_t next_transmission_id_ = 1;
  // Counts the stations' decisions taken as time went on; an over joins
  // the last one only when none came in between.
  std::uint64_t epoch_ = 0;
  std::optional<LastOver> last_over_;

  // The operator's side.
  std::int64_t operator_busy_until_ns_;
  std::vector<LogEntry> log_;
  std::string qso_call_sent_;
  bool exchange_sent_ = false;
  // The serial keyed in this QSO on the hand key, as read (0: none keyed).
  int keyed_serial_ = 0;

  // The station calling CQ close by.
  std::vector<Station> qrm_stations_;
  std::optional<BandQrm> qrm_;
  int next_qrm_id_ = -1;
};

}  // namespace beeplo::contest
