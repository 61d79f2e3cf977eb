/*
 * Plays a pile-up on the screen and then shows its log as checked. One loop applies the operator's
 * own keying edges, handles keys or a hand-keyed over, lets the model advance a little ahead of
 * the clock and schedules the stations' signals it returns, then sleeps until the next thing is
 * due. The model holds the log and decides what is sent and logged; the code here passes it the
 * two entry fields and redraws what changed. After the run the check, the best-score entry and,
 * for hand-keyed overs, the sending report follow in that order.
 */
#include "contest/pileup_screen.h"

#include <array>
#include <cstdio>
#include <string>

#include "callbook/call_random.h"
#include "contest/contest_menu.h"
#include "contest/contest_trainer_state.h"
#include "contest/model/morse_timing.h"
#include "contest/model/over.h"
#include "contest/model/pileup.h"
#include "contest/sending_screen.h"
#include "contest/station_signals.h"
#include "contest/trainer_storage.h"
#include "machine/key_line.h"
#include "machine/sounder.h"
#include "morse/keying.h"
#include "morse/over_receiver.h"
#include "morse/own_keyer.h"
#include "morse/sending_report.h"
#include "random/band.h"
#include "screen/entry_field.h"
#include "screen/keyboard.h"
#include "screen/keyer_message.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "settings/trainer_files.h"

namespace beeplo {

namespace {

using contest::Message;
using platform::Nanoseconds;

constexpr Nanoseconds second = 1'000'000'000;
// How far ahead the stations' signals are scheduled: past the loop's
// slowest wake-up (the timer tick) with room to spare.
constexpr Nanoseconds schedule_lead = 120'000'000;
// The run's clock starts this long after the pile-up is set up, so elapsed times are negative at
// first.
constexpr Nanoseconds start_pause = 500'000'000;
// A transmission that should have started longer ago than this is dropped: one 100 ms late is
// still scheduled, one 300 ms late is not.
constexpr Nanoseconds stale_after = 250'000'000;

// Rows and columns count from 1. The log fills rows 8 to 17, right up to info_row, so a larger
// log_rows needs the rows below it moved.
constexpr int status_row = 5;
constexpr int score_row = 6;
constexpr int header_row = 7;
constexpr int first_log_row = 8;
constexpr int log_rows = 10;
constexpr int info_row = 18;
constexpr int sent_row = 19;
constexpr int keyed_row = 20;
constexpr int fields_row = 22;
// The call field takes 16 cells from here, to column 26, and the "Exchange:" label starts at 31;
// widening the field has to respect that gap.
constexpr int call_column = 11;
constexpr int exchange_column = 42;
constexpr int foot_row = 24;

std::string since_start(const contest::Pileup& pile, Nanoseconds t) {
  return clock_text(t - pile.start_ns());
}

// A country and its continent in `width` cells: "Germany        EU".
std::string place_text(const std::optional<contest::Place>& place, std::size_t width) {
  if (!place) return "?";
  // The name gets at most width - 3 cells and is padded to width - 2, so a blank is left before
  // the continent's two cells: at 19 that is 16 for the name, one blank, two for the continent.
  // width must be at least 3.
  std::string name = place->country.substr(0, width - 3);
  name.resize(width - 2, ' ');
  return name + std::string(callbook::continent_abbreviation(place->continent));
}

// A typed call is complete when a letter follows its digit: K1A, not K1.
bool call_complete(std::string_view call) {
  const std::string normal = contest::normalize_call(call);
  if (normal.empty() || contest::is_partial_call(normal)) return false;
  // A slash does not count as the letter after the digit: "K1/" is still incomplete, "K1/P" is
  // complete.
  const std::size_t digit = normal.find_first_of("0123456789");
  return digit != std::string::npos &&
         normal.find_first_not_of("0123456789/", digit) != std::string::npos;
}

class PileupRun {
 public:
  PileupRun(contest::Pileup& pile, bool hand_key)
      : pile_(pile),
        hand_key_(hand_key),
        call_(fields_row, call_column, 16, EntryField::Kind::call),
        exchange_(fields_row, exchange_column, 13, EntryField::Kind::exchange) {}

  // The whole run; false when the operator ended it early.
  bool run();
  // The overs keyed on the hand key in the run, for the sending report.
  const std::vector<ReadOver>& keyed() const { return keyed_; }

 private:
  void draw();
  void status_draw(Nanoseconds now);
  void log_draw();
  void send(Message message, Nanoseconds now);
  // The hand key: an over keyed and read; false when Esc during the keying
  // asks the run to end.
  bool hand_key_poll(OverReceiver& receiver);
  // A key typed while an over is keyed: handled at once (on the hand key
  // every key but Esc only edits the fields).
  static void key_hook(std::uint8_t k);
  // The receiver takes a plain function for its keys, so the run being keyed is reached through
  // this pointer. It is set just around hand_key_poll() and null otherwise, which makes key_hook()
  // do nothing outside it.
  static PileupRun* keying_run_;
  std::vector<ReadOver> keyed_;  // the overs keyed, measured and read
  // What the operator's over can hold: the contest's words, the calls.
  OverLexicon over_lexicon() const;
  void keyed_pane_clear();
  // Clears both fields and puts the cursor in the call.
  void wipe();
  // What is known of the typed call: DUPE when it is in the log.
  void info_draw();
  // A key; false when the run is to end.
  bool key(std::uint8_t k, Nanoseconds now);
  EntryField& active() { return on_call_ ? call_ : exchange_; }
  contest::Fields fields() const { return {call_.text(), exchange_.text()}; }

  // Held by reference: the caller's pile-up must outlive the run.
  contest::Pileup& pile_;
  const bool hand_key_;
  EntryField call_;
  EntryField exchange_;
  bool on_call_ = true;
  OwnKeyer keyer_;
  std::string sent_;
  Nanoseconds next_status_ = 0;
};

void PileupRun::draw() {
  full_frame("* * * *  P I L E - U P  * * * *");
  text_put(header_row, 5, 72, " Nr   Time   Call            Sent       Rcvd           Country");
  text_put(sent_row, 5, 6, "Sent:");
  text_put(fields_row, 5, 6, "Call:");
  text_put(fields_row, 31, 10, "Exchange:");
  if (hand_key_) {
    text_put(keyed_row, 5, 6, "Keyed:");
    text_put(foot_row, 4, 74,
             "Key CQ, calls, 5NN and the number, TU    Alt-W/F11 wipe    Tab    Esc");
  } else {
    text_put(foot_row, 4, 74,
             "F1 CQ F2 Exch F3 TU F4 My F5 His F6 NR? F7 ? F8 AGN  Alt-W/F11 wipe  Esc");
  }
  call_.draw();
  exchange_.draw();
  log_draw();
}

void PileupRun::status_draw(Nanoseconds now) {
  const contest::PileupConfig& config = pile_.config();
  const std::size_t qsos = pile_.log().size();
  const Nanoseconds elapsed = now - pile_.start_ns();
  std::string rate = "-";
  // Within the first minute a rate would swing wildly, and before the start elapsed is negative;
  // both show "-". Later 12 QSOs in 600 s give 12 * 3600 / 600 = 72/h. The product is in
  // nanoseconds but stays within 64 bits up to some 2.5 million QSOs.
  if (elapsed >= 60 * second) {
    rate = std::to_string(static_cast<long long>(qsos) * 3600 * second / elapsed) + "/h";
  }
  char line[96];
  std::snprintf(line, sizeof line, "%-12s %2d wpm    QSOs %3zu    Rate %-6s    Time left %s",
                config.my_call.c_str(), config.wpm, qsos, rate.c_str(),
                clock_text(pile_.end_ns() - now).c_str());
  text_put(status_row, 5, 72, line);
  // The score as logged, before the check.
  const contest::ContestScore claimed = pile_.claimed();
  std::string score = std::string(contest::contest_name(config.contest)) + "    QSOs " +
                      std::to_string(claimed.qsos) + "    Points " + std::to_string(claimed.points);
  // The serial contest's line leaves multipliers out; the others show them.
  if (config.contest != contest::ContestKind::serial) {
    score += "    Mult. " + std::to_string(claimed.multipliers);
  }
  score += "    Score " + std::to_string(claimed.score);
  text_put(score_row, 5, 72, score);
}

void PileupRun::log_draw() {
  const auto& log = pile_.log();
  // The newest entries are shown, oldest of them on top: with 23 in the log, indexes 13 to 22
  // appear, numbered 14 to 23. All rows are blanked first so that no old text stays.
  const std::size_t shown = std::min<std::size_t>(log.size(), log_rows);
  for (int i = 0; i < log_rows; ++i) text_put(first_log_row + i, 3, 76, "");
  for (std::size_t i = 0; i < shown; ++i) {
    const std::size_t index = log.size() - shown + i;
    const contest::LogEntry& entry = log[index];
    const int row = first_log_row + static_cast<int>(i);
    text_put_right(row, 5, 3, std::to_string(index + 1));
    text_put(row, 10, 5, since_start(pile_, entry.time_ns));
    text_put(row, 17, 15, entry.call);
    text_put(row, 33, 10, pile_.exchange_text(entry.serial));
    text_put(row, 44, 14, entry.exchange_text);
    text_put(row, 59, 19, place_text(pile_.place_of(entry.call), 19));
  }
}

void PileupRun::wipe() {
  call_.clear();
  exchange_.clear();
  on_call_ = true;
  info_draw();
}

void PileupRun::info_draw() {
  const std::string& call = call_.text();
  // Both parts of the row are written even when empty, which wipes what an earlier call left
  // there. The country waits for a complete call, while the DUPE test runs on whatever is typed.
  text_put(info_row, call_column, 6, pile_.is_dupe(call) ? "DUPE" : "",
           attribute_normal | attribute_bright);
  std::string where;
  if (call_complete(call)) {
    if (const std::optional<contest::Place> place = pile_.place_of(call)) {
      where = place->country + "  " +
              std::string(callbook::continent_abbreviation(place->continent)) + "  zone " +
              std::to_string(place->cq_zone);
      if (pile_.config().contest == contest::ContestKind::wpx) {
        where += "  prefix " + contest::wpx_prefix(contest::normalize_call(call));
      }
    }
  }
  text_put(info_row, call_column + 6, 60, where);
}

void PileupRun::keyed_pane_clear() {
  // The output pane in the row after "Keyed:" (0-based, column first).
  pane_open(call_column - 1, keyed_row - 1, 76, keyed_row - 1, attribute_normal, 1, 1);
}

// Built afresh for each over, because the stations on the air change during the run and their
// calls are what the reading is matched against.
OverLexicon PileupRun::over_lexicon() const {
  OverLexicon lexicon;
  lexicon.words = {"CQ", "TEST", "TU", "R", "RR", "AGN", "QRZ", "NR", "DE", "K", "73", "EE", "?"};
  lexicon.calls.push_back(pile_.config().my_call);
  for (const contest::Station& s : pile_.stations()) lexicon.calls.push_back(s.call);
  for (const contest::Station& s : pile_.qrm_stations()) lexicon.calls.push_back(s.call);
  return lexicon;
}

PileupRun* PileupRun::keying_run_ = nullptr;

void PileupRun::key_hook(std::uint8_t k) {
  // The result of key() is dropped here, so a key cannot end the run from inside the receiver; Esc
  // reaches the run through stop_key() in hand_key_poll().
  if (keying_run_ != nullptr) keying_run_->key(k, platform::machine().now());
}

bool PileupRun::hand_key_poll(OverReceiver& receiver) {
  // With the key up there is nothing to receive, and the loop goes on at once.
  if (!OverReceiver::key_down()) return true;
  keyed_pane_clear();
  std::optional<KeyedOver> keyed = receiver.poll();
  if (keyed) {
    OverReading reading = read_whole(*keyed, over_lexicon());
    // The over is read twice: with the lexicon for the sending report, and by read_over() below
    // for the contest. The marks are copied, not moved, as keyed is still used.
    keyed_.push_back({keyed->marks, std::move(reading)});
    const contest::Over over = contest::read_over(keyed->text, pile_.config().my_call);
    // A call keyed into an empty Call field: it is the QSO's call, shown and
    // logged with it.
    const std::string keyed_call = contest::normalize_call(over.call);
    // This comes before pile_.keyed(), so that fields() already carries the keyed call. A call
    // typed by hand is left as it is, and a partial one is not filled in.
    if (call_.text().empty() && !keyed_call.empty() && !contest::is_partial_call(over.call)) {
      call_.text_set(keyed_call);
      call_.draw();
      info_draw();
    }
    if (pile_.keyed(over, fields(), keyed->start, keyed->end)) {
      wipe();
      log_draw();
      status_draw(platform::machine().now());
    }
  }
  // Looked at after the over has been handled, so an over that was read before Esc still counts in
  // the run.
  if (receiver.stop_key() == key_escape) return !question_box("End the Pile-Up now (y/n)");
  return true;
}

void PileupRun::send(Message message, Nanoseconds now) {
  const bool from_enter = message == Message::enter;
  // The model turns the message and the fields into the text to send; for Enter it also picks
  // which message that is, reported back in result.message. An empty text means nothing is keyed,
  // and the "Sent:" row keeps the last one.
  const contest::SendResult result = pile_.send(message, fields(), now);
  if (!result.own.text.empty()) {
    keyer_.send(keyed_marks(result.own.text, contest::unit_ns_at_wpm(result.own.wpm)),
                result.own.start_ns);
    sent_ = result.own.text;
    text_put(sent_row, 11, 66, sent_);
  }
  // Logging ends the QSO, so the fields are emptied for the next call. The function keys leave the
  // cursor where it is; it moves on to the exchange just for an Enter that sent call and exchange.
  if (result.logged) {
    wipe();
    log_draw();
    status_draw(now);
  } else if (from_enter && result.message == Message::call_and_exchange) {
    // As loggers do: the call and exchange are out, the exchange is next.
    on_call_ = false;
  }
}

bool PileupRun::key(std::uint8_t k, Nanoseconds now) {
  switch (k) {
    case key_escape:
      // The first Esc cuts off the operator's sending; with nothing left to key, Esc asks to end
      // the run.
      if (keyer_.busy()) {
        keyer_.stop();
        return true;
      }
      return !question_box("End the Pile-Up now (y/n)");
    case key_enter:
      // With the hand key Enter is swallowed: the overs themselves drive the QSO.
      if (!hand_key_) send(Message::enter, now);
      return true;
    case '\t':
      on_call_ = !on_call_;
      return true;
    case key_alt_w:
    case key_f11:
    case key_ctrl_w:
      wipe();
      return true;
    default:
      break;
  }
  if (is_function_key(k)) {
    if (hand_key_) return true;  // the hand key sends
    // Indexed by the key's number less one, so F1 is entry 0. F9 and F10 have no message, and F11
    // was already taken by the switch above.
    static constexpr std::array<std::optional<Message>, 10> messages = {
        Message::cq,       Message::exchange, Message::tu,  Message::my_call, Message::his_call,
        Message::nr_query, Message::query,    Message::agn, std::nullopt,     std::nullopt};
    if (const auto message = messages[function_key_number(k) - 1]) send(*message, now);
    return true;
  }
  // Space moves from the call to the exchange and is not typed; within the exchange it goes to the
  // field.
  if (k == ' ' && on_call_) {
    on_call_ = false;
    return true;
  }
  // The field gets the key in either case since it stands first in the test; the information row
  // depends on the call alone, so it is redrawn for that field alone.
  if (active().key(k) && on_call_) info_draw();
  return true;
}

bool PileupRun::run() {
  platform::Machine& m = platform::machine();
  // Ctrl-W wipes, as in the loggers: Ctrl with a letter is a key of its
  // own here (elsewhere it types the letter).
  struct CtrlLettersTaken {
    // Set for the life of this object and given back by its destructor, whichever way run() is
    // left, so the other screens type letters with Ctrl again. Copying is barred, as a copy's end
    // would switch it back too early.
    CtrlLettersTaken() { platform::machine().ctrl_letters_set(true); }
    ~CtrlLettersTaken() { platform::machine().ctrl_letters_set(false); }
    CtrlLettersTaken(const CtrlLettersTaken&) = delete;
    CtrlLettersTaken& operator=(const CtrlLettersTaken&) = delete;
  } const ctrl_letters;
  draw();
  tone_set(sidetone_divisor);
  m.band_noise_set(band_noise_db(pile_.config().noise));
  // Stays empty without a hand key, and the loop then skips the polling.
  std::optional<OverReceiver> receiver;
  if (hand_key_) {
    receiver.emplace(pile_.config().wpm);
    receiver->keys_to(key_hook);
    keyed_pane_clear();
  }
  bool ended_early = false;
  for (;;) {
    const Nanoseconds now = m.now();
    // Edges that are due go out before anything else in the pass, as keys, drawing and scheduling
    // below would delay them.
    keyer_.run(now);
    if (pile_.finished(now)) break;
    bool going = true;
    // Empties the keyboard's queue, stopping at a key that ends the run. Each key gets a fresh
    // time, since an earlier one may have waited in a question box.
    for (std::uint8_t k; going && (k = static_cast<std::uint8_t>(key_poll())) != 0;) {
      going = key(k, m.now());
    }
    if (going && receiver) {
      keying_run_ = this;
      going = hand_key_poll(*receiver);
      keying_run_ = nullptr;
    }
    if (!going) {
      ended_early = true;
      break;
    }
    // The clock is read again here because keying or a question box may have held the pass for
    // long. The model runs 120 ms ahead, so a signal is scheduled before it is to sound. Station 0
    // is the operator, whose sending keyer_ already keys.
    for (const contest::Transmission& t : pile_.advance(m.now() + schedule_lead)) {
      // What would have sounded while the hand key held the loop is not
      // played late.
      if (t.station != 0 && t.start_ns >= m.now() - stale_after) {
        m.signal_schedule(keyed_signal_of(t));
      }
    }
    if (now >= next_status_) {
      status_draw(now);
      // Lined up with whole seconds since the start, so the clock does not drift with the loop:
      // drawn at 12.3 s, it is next due at 13.0 s.
      next_status_ = now - (now - pile_.start_ns()) % second + second;
    }
    active().cursor_here();
    std::optional<Nanoseconds> loose = std::min(next_status_, pile_.end_ns());
    // An event must be reached by advance() a lead before it happens, so the wait ends that much
    // earlier: for one at 10.00 s the loop wakes at 9.88 s.
    if (const auto next = pile_.next_event_ns()) loose = std::min(*loose, *next - schedule_lead);
    trainer_wait(keyer_.next_edge(), loose, receiver.has_value());
  }
  // Tone and RTS go off first, then what the stations still had scheduled ahead, then the noise;
  // without this they would carry on into the screens that follow.
  keyer_.stop();
  m.signals_silence();
  m.band_noise_set(std::nullopt);
  cursor_hide();
  // Capped at the end of the run, so that the time left does not go below zero.
  status_draw(std::min(m.now(), pile_.end_ns()));
  return !ended_early;
}

const char* verdict_text(contest::Verdict verdict) {
  switch (verdict) {
    case contest::Verdict::good:
      return "good";
    case contest::Verdict::wrong_call:
      return "wrong call";
    case contest::Verdict::not_in_log:
      return "not in log";
    case contest::Verdict::wrong_exchange:
      return "wrong exchange";
    case contest::Verdict::duplicate:
      return "duplicate";
    case contest::Verdict::serial_copied:
      return "copied";
  }
  // Reached just for a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new verdict has no text.
  return "";
}

// The log as checked, scrolled with Up and Down; any other key leaves.
void check_show(const contest::Pileup& pile, const contest::RunCheck& check, bool finished,
                int rank) {
  full_frame("* * * *  P I L E - U P :  T H E   L O G   C H E C K E D  * * * *");
  const contest::ContestKind kind = pile.config().contest;
  char line[128];
  std::snprintf(line, sizeof line,
                "QSOs %d   good %d   wrong call %d   not in log %d   wrong exch. %d   dupes %d",
                check.logged, check.good, check.wrong_calls, check.not_in_log,
                check.wrong_exchanges, check.duplicates);
  text_put(5, 5, 72, line);
  // Rank 0 stands for a finished run that made no place; a run ended early is not ranked at all.
  std::string standing = finished ? (rank > 0 ? "best scores: place " + std::to_string(rank)
                                              : std::string("not among the best scores"))
                                  : std::string("ended early: no best score");
  std::snprintf(line, sizeof line, "%s    Rate %d/h (logged %d/h)    %s",
                std::string(contest::contest_name(kind)).c_str(), check.rate_per_hour,
                check.raw_rate_per_hour, standing.c_str());
  text_put(6, 5, 72, line);
  text_put(7, 5, 72, check.how, attribute_normal | attribute_bright);
  text_put(8, 5, 72, " Nr   Time   Call         Rcvd      Pts Country        Check");
  if (!check.not_logged.empty()) {
    std::string missing = "Worked on the air, not logged:";
    for (const std::string& call : check.not_logged) missing += " " + call;
    text_put(22, 5, 72, missing, attribute_normal | attribute_bright);
  }
  constexpr int rows = 13;
  const std::size_t count = check.qsos.size();
  // The highest first row that still fills the screen: 20 QSOs on 13 rows give 7, so first runs
  // from 0 to 7. With 13 or fewer it is 0 and nothing scrolls.
  const std::size_t last = count > rows ? count - rows : 0;
  std::size_t first = 0;
  const std::string foot =
      count > rows ? "Up/Down: the whole log      any other key: back" : "< KEY >";
  text_put(24, centred_column(foot.size()), static_cast<int>(foot.size()), foot);
  for (;;) {
    for (int i = 0; i < rows; ++i) {
      const int row = 9 + i;
      text_put(row, 3, 76, "");
      const std::size_t index = first + static_cast<std::size_t>(i);
      // The row was blanked just above, so rows past the end of the log stay empty.
      if (index >= count) continue;
      const contest::CheckedQso& qso = check.qsos[index];
      const bool good = qso.verdict == contest::Verdict::good;
      text_put_right(row, 5, 3, std::to_string(index + 1));
      text_put(row, 10, 5, since_start(pile, qso.entry.time_ns));
      text_put(row, 17, 12, qso.entry.call);
      text_put(row, 30, 9, qso.entry.exchange_text);
      text_put_right(row, 40, 3, std::to_string(qso.points));
      text_put(row, 44, 14, place_text(qso.place, 14));
      std::string verdict = verdict_text(qso.verdict);
      // The real call is added when it differs from the logged one; otherwise it would merely
      // repeat it.
      if (qso.verdict == contest::Verdict::wrong_call && qso.real_call != qso.entry.call) {
        verdict += ": " + qso.real_call;
      }
      if (qso.verdict == contest::Verdict::serial_copied) {
        verdict += " NR " + contest::serial_text(qso.copied_serial);
      }
      // The real exchange is optional and is shown when there is one. In the CQ WW contest its
      // number is printed plainly, in the others through serial_text().
      if (qso.verdict == contest::Verdict::wrong_exchange && qso.real_exchange) {
        verdict +=
            ": " + std::to_string(qso.real_exchange->rst) + " " +
            (kind == contest::ContestKind::cqww ? std::to_string(qso.real_exchange->nr)
                                                : contest::serial_text(qso.real_exchange->nr));
      }
      if (good && !qso.new_multipliers.empty()) verdict += ", new " + qso.new_multipliers;
      text_put(row, 59, 19, verdict, good ? attribute_normal : attribute_normal | attribute_bright);
    }
    const auto k = static_cast<std::uint8_t>(key_wait());
    // Up on the first page and Down on the last match neither branch nor the last test, so they
    // redraw the same rows instead of leaving the screen.
    if (k == key_up && first > 0) {
      --first;
    } else if (k == key_down && first < last) {
      ++first;
    } else if (k != key_up && k != key_down) {
      return;
    }
  }
}

}  // namespace

std::optional<contest::Place> place_in_book(const callbook::Callbook& book, std::string_view call) {
  const callbook::CallCountry country = book.country(call);
  if (!country) return std::nullopt;
  return contest::Place{country.entity->name, country.continent, country.cq_zone};
}

void pileup_screen() {
  platform::Machine& m = platform::machine();
  contest::ContestSettings& s = contest_trainer.settings.contest;
  // The question is put only when no call is set; refusing it leaves before anything has started.
  // The CQ zone below is asked for in the same way, for CQ WW alone.
  if (s.call.empty() && !operator_call_ask()) return;
  if (s.contest == contest::ContestKind::cqww && operator_cq_zone() == 0 && !operator_zone_ask()) {
    return;
  }
  // On the hand key, a key line that already reads down keeps the run
  // from starting, as it keeps the receive practice closed.
  if (s.hand_key && keyer_check() == 1) {
    keyer_message();
    return;
  }
  sound_check();
  const callbook::Callbook& book = *trainer_files.callbook;
  contest::PileupConfig config = contest::pileup_config(s);
  // Both this and the draw below keep a reference to the callbook, which must stay loaded as long
  // as the pile-up lives.
  config.place_of = [&book](std::string_view call) { return place_in_book(book, call); };
  contest::Pileup pile(
      std::move(config),
      [&book](std::uint64_t draw) {
        // The generator is seeded from the draw alone, so the call picked depends on the book and
        // that number, not on calls drawn before.
        callbook::CallRandom random(draw);
        return book.call_draw(random);
      },
      contest_run_seed(), m.now() + start_pause);
  PileupRun run(pile, s.hand_key);
  const bool finished = run.run();
  // The log is checked for a run ended early as well; only a finished one enters the best scores,
  // and the settings are saved just then.
  const contest::RunCheck check = pile.check();
  int rank = 0;
  if (finished) {
    rank = contest_trainer.settings.best.add(pile.best_entry(m.calendar_seconds()));
    contest_settings_save();
  }
  check_show(pile, check, finished, rank);
  // Empty unless overs were keyed on the hand key, so runs sent from the keyboard skip the report.
  if (!run.keyed().empty()) {
    sending_show("* * * *  P I L E - U P :  Y O U R   S E N D I N G  * * * *",
                 sending_report(run.keyed(), key_sample_ms()));
  }
}

}  // namespace beeplo
