#include "qso/contact_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "callbook/call_random.h"
#include "machine/key_line.h"
#include "machine/sounder.h"
#include "morse/keying.h"
#include "morse/over_receiver.h"
#include "morse/own_keyer.h"
#include "platform/keyed_signal.h"
#include "qso/over_pause.h"
#include "qso/qso_storage.h"
#include "qso/qso_trainer_state.h"
#include "qso/speed.h"
#include "qso/station_keying.h"
#include "qso/words.h"
#include "random/band.h"
#include "random/random.h"
#include "screen/entry_field.h"
#include "screen/keyboard.h"
#include "screen/keyer_message.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "screen/wrapped_field.h"
#include "screen/wrapped_text.h"
#include "settings/trainer_files.h"
#include "text/text.h"

namespace beeplo {

namespace {

using platform::Nanoseconds;

constexpr Nanoseconds ms_ns = 1'000'000;
constexpr Nanoseconds second = 1000 * ms_ns;
// Before the station's CQ, and before an over typed is keyed.
constexpr Nanoseconds start_pause = 800 * ms_ns;
constexpr Nanoseconds typed_lead = 100 * ms_ns;
// A signal is handed to the machine at least this long before it starts.
constexpr Nanoseconds signal_lead = 50 * ms_ns;
// The station's over as text this long after it ended.
constexpr Nanoseconds copy_after = 300 * ms_ns;
// The check this long after the last over ended.
constexpr Nanoseconds end_after = 1500 * ms_ns;
// The second caller a little weaker than the first.
constexpr double second_caller_db = -3;

// Rows (1-based) and columns of the screen.
constexpr int keys_row = 2;
constexpr int status_row = 5;
constexpr int station_label_row = 6;
constexpr int copy_first_row = 7;
constexpr int copy_rows = 6;
constexpr int own_label_row = 14;
constexpr int own_first_row = 15;
constexpr int own_rows = 4;
constexpr int understood_row = 19;
constexpr int understood_rows = 2;
constexpr int log_row = 22;
constexpr int foot_row = 24;
constexpr int text_column = 5;
constexpr int text_width = 72;

constexpr std::uint8_t bright = attribute_normal | attribute_bright;

// Lines of text in the rows of a pane.
void rows_put(int first_row, int rows, const std::vector<std::string>& lines,
              LinesKept kept = LinesKept::last) {
  lines_put(first_row, text_column, text_width, rows, lines, kept);
}

Nanoseconds unit_ns_of(int wpm) { return text::unit_ns_at_wpm(wpm); }

double sidetone_hz() {
  return static_cast<double>(platform::timer_clock_hz) / static_cast<double>(sidetone_divisor);
}

// The over the operator types, at most the lower pane's rows.
constexpr std::size_t over_capacity = own_rows * text_width - 8;

// One of the station's overs as it sounds.
struct StationText {
  std::string text;
  Nanoseconds start = 0;
  Nanoseconds end = 0;
  bool heard = false;  // ended, and so shown when the copy is shown
};

class ContactRun {
 public:
  ContactRun(qso::Contact& contact, bool typed, bool show_copy)
      : band_random_(contact.setup().seed ^ 0x42414e44ull),
        contact_(contact),
        before_(contact),
        typed_(typed),
        show_copy_(show_copy),
        log_{EntryField(log_row, 15, 12, EntryField::Kind::call),
             EntryField(log_row, 32, 5, EntryField::Kind::report),
             EntryField(log_row, 43, 12, EntryField::Kind::exchange),
             EntryField(log_row, 60, 17, EntryField::Kind::exchange)} {}

  ContactResult run();

 private:
  static constexpr int over_field = 4;

  void draw();
  void keys_draw();
  void labels_draw();
  void focus_set(int field);
  void status_draw(Nanoseconds now);
  void copy_draw();
  void understood_draw();
  void own_pane_open();

  bool key(std::uint8_t k, Nanoseconds now);
  void mode_switch();
  void typed_send(Nanoseconds now);
  // The hand key: an over keyed and read; false when Esc during the keying
  // asks the contact to end.
  bool hand_key_poll();
  // A key typed while an over is keyed: into the field with the focus at
  // once (Tab moves on); others wait for the over's end, in order.
  void key_during_over(std::uint8_t k);
  static void key_hook(std::uint8_t k);
  static ContactRun* keying_run_;
  std::vector<std::uint8_t> keys_after_over_;
  // The operator goes on before the station's answer began: it is taken
  // back, and the next over is read with the last one.
  void goes_on(Nanoseconds now);
  // The operator keys while the station sends: with break-in, it stops.
  void break_in(Nanoseconds now);
  // With `whole`, text is the over the operator went on with, read whole
  // with the part before it.
  void over_in(std::string text, double wpm, Nanoseconds ended, bool whole = false);
  // Sounds the station's over after `after`; a reply of the model may be
  // taken back until it begins, a repeat on request is not.
  void schedule(const qso::StationOver& over, Nanoseconds after, bool reply);
  void heard_update(Nanoseconds now);
  std::optional<Nanoseconds> next_decision() const;

  // The band: each station's path fading, and the CQs close by.
  platform::SignalFading fading_of(const std::string& call);
  void qrm_run(Nanoseconds now);
  Random band_random_;
  std::vector<std::pair<std::string, platform::SignalFading>> fadings_;
  std::optional<BandQrm> qrm_;
  std::string qrm_call_;
  qso::Contact& contact_;
  qso::Contact before_;         // as it was before the operator's last over
  std::string last_over_text_;  // that over as read
  double last_over_wpm_ = 0;
  bool going_on_ = false;
  // The operator's last over as the receiver gave it, when it was keyed.
  std::optional<KeyedOver> last_keyed_;
  bool typed_;
  bool show_copy_;
  std::array<EntryField, 4> log_;
  int focus_ = 0;  // a log field, or the over (typing)
  WrappedField over_{own_first_row, text_column, text_width, own_rows, over_capacity};
  OwnKeyer keyer_;
  std::optional<OverReceiver> receiver_;
  struct TypedOver {
    std::string text;
    Nanoseconds start = 0;
    Nanoseconds end = 0;
  };
  std::optional<TypedOver> typed_over_;  // keyed now, read when it ends
  std::vector<StationText> station_;
  std::size_t reply_first_ = 0;  // the reply's first over in station_
  bool reply_open_ = false;      // a reply scheduled that has not begun
  Nanoseconds reply_start_ = 0;
  Nanoseconds reply_end_ = 0;  // when the station's last over ends
  qso::SendingTiming timing_;
  std::vector<ReadOver> read_overs_;
  Nanoseconds start_ns_ = 0;
  Nanoseconds next_status_ = 0;
  bool cursor_moved_ = true;  // a key, a redraw or the keyed over
};

void ContactRun::keys_draw() {
  const std::string keys = std::string("F1 Again   F2 ") + (show_copy_ ? "Hide" : "Show") +
                           " copy   F3 " + (typed_ ? "Key" : "Type") +
                           "   F4 End   Tab Next field   Esc Leave";
  text_put(keys_row, 3, 76, "");
  text_put(keys_row, centred_column(keys.size()), static_cast<int>(keys.size()), keys);
}

void ContactRun::draw() {
  full_frame("* * * *  Q S O  * * * *");
  keys_draw();
  text_put(station_label_row, text_column, 8, "Station", bright);
  text_put(log_row, 3, 76, "");
  text_put(log_row, 5, 3, "Log", bright);
  labels_draw();
  for (const EntryField& field : log_) field.draw();
  text_put(foot_row, 3, 76, "");
  const std::string foot =
      typed_ ? "Type your over (Tab: the log); Enter sends it at the station's speed"
             : "Key your over; a pause ends it.  BK, KN, SK as one sign or as letters";
  text_put(foot_row, centred_column(foot.size()), static_cast<int>(foot.size()), foot);
  copy_draw();
  understood_draw();
  if (typed_) over_.draw();
  status_draw(platform::machine().now());
  cursor_moved_ = true;
}

void ContactRun::labels_draw() {
  // The field with the focus has its label in inverse.
  const auto label = [this](int field, int row, int column, std::string_view text) {
    text_put(
        row, column, static_cast<int>(text.size()), text,
        focus_ == field ? attribute_inverse : (field == over_field ? bright : attribute_normal));
  };
  label(over_field, own_label_row, text_column, typed_ ? "You type" : "You key");
  text_put(own_label_row, text_column + 8, 1, "");
  label(0, log_row, 10, "Call");
  label(1, log_row, 28, "RST");
  label(2, log_row, 38, "Name");
  label(3, log_row, 56, "QTH");
}

void ContactRun::focus_set(int field) {
  focus_ = field;
  labels_draw();
}

void ContactRun::status_draw(Nanoseconds now) {
  char line[96];
  std::snprintf(line, sizeof line, "%-12s  station %2d wpm   %-7s   %s",
                contact_.setup().operator_call.c_str(), contact_.speed_wpm(),
                typed_ ? "typing" : "keying", clock_text(now - start_ns_).c_str());
  text_put(status_row, text_column, text_width, line);
}

void ContactRun::copy_draw() {
  if (!show_copy_) {
    const std::vector<std::string> hidden = {"", "The copy is hidden: copy by ear.",
                                             "F2 shows what the station sent."};
    rows_put(copy_first_row, copy_rows, hidden);
    return;
  }
  std::vector<std::string> lines;
  for (const StationText& over : station_) {
    if (!over.heard) continue;
    for (std::string& line : wrapped(over.text, text_width)) lines.push_back(std::move(line));
  }
  rows_put(copy_first_row, copy_rows, lines);
}

void ContactRun::understood_draw() {
  if (contact_.readings().empty()) {
    rows_put(understood_row, understood_rows, {});
    return;
  }
  const qso::OverReading& r = contact_.readings().back();
  std::string text =
      "understood: " + (r.nothing_understood() ? std::string("nothing") : r.understood_text());
  if (!r.unread.empty()) {
    text += "   not read:";
    for (const std::string& word : r.unread) text += " " + word;
  }
  // Its head matters most: the calls and the name read.
  rows_put(understood_row, understood_rows, wrapped(text, text_width), LinesKept::first);
}

void ContactRun::own_pane_open() {
  // The receiver's echo in the rows under "Keyed" (0-based, column first).
  pane_open(text_column - 1, own_first_row - 1, text_column - 2 + text_width,
            own_first_row + own_rows - 2, attribute_normal, 1, 1);
}

void ContactRun::mode_switch() {
  if (typed_) {
    // On the hand key, a key line that reads down would hold the receiver.
    if (keyer_check() == 1) {
      keyer_message();
      return;
    }
    typed_ = false;
    if (!receiver_) {
      receiver_.emplace(contact_.speed_wpm(), qso::over_pause_given_units);
      receiver_->keys_to(key_hook);
    }
    if (focus_ == over_field) focus_ = 0;
  } else {
    typed_ = true;
    focus_ = over_field;
  }
  qso_trainer.settings.typed = typed_;
  qso_settings_save();
  draw();
  if (!typed_) rows_put(own_first_row, own_rows, {});
}

void ContactRun::goes_on(Nanoseconds now) {
  if (!reply_open_ || now >= reply_start_) return;
  platform::machine().signals_silence();
  station_.resize(reply_first_);
  reply_open_ = false;
  reply_end_ = reply_first_ > 0 ? station_.back().end : 0;
  going_on_ = true;
}

void ContactRun::over_in(std::string text, double wpm, Nanoseconds ended, bool whole) {
  if (contact_.finished()) return;
  if (going_on_) {
    going_on_ = false;
    contact_ = before_;
    if (!whole) text = last_over_text_ + " " + text;
    if (wpm <= 0) wpm = last_over_wpm_;
  }
  before_ = contact_;
  last_over_text_ = text;
  last_over_wpm_ = wpm;
  const qso::StationOver reply = contact_.operator_over(text, wpm);
  understood_draw();
  schedule(reply, ended, true);
}

void ContactRun::schedule(const qso::StationOver& over, Nanoseconds after, bool reply) {
  if (over.transmissions.empty()) return;
  platform::Machine& m = platform::machine();
  const Nanoseconds base = std::max(after, reply_end_);
  Nanoseconds previous_end = base;
  const std::size_t first = station_.size();
  for (const qso::Transmission& t : over.transmissions) {
    platform::KeyedSignal signal;
    signal.start = (t.after_previous ? previous_end : base) + t.delay_ms * ms_ns;
    signal.start = std::max(signal.start, m.now() + signal_lead);
    signal.marks = qso::station_marks(t);
    signal.frequency_hz = sidetone_hz() + t.pitch_offset_hz;
    signal.level_db = t.pitch_offset_hz == 0 ? 0 : second_caller_db;
    signal.fading = fading_of(t.call);
    m.signal_schedule(signal);
    previous_end = signal.end();
    station_.push_back({t.text, signal.start, signal.end()});
    reply_end_ = std::max(reply_end_, signal.end());
  }
  if (reply) {
    reply_first_ = first;
    reply_open_ = true;
    reply_start_ = station_[first].start;
    for (std::size_t i = first; i < station_.size(); ++i) {
      reply_start_ = std::min(reply_start_, station_[i].start);
    }
  }
}

void ContactRun::heard_update(Nanoseconds now) {
  if (reply_open_ && now >= reply_start_) reply_open_ = false;
  bool changed = false;
  for (StationText& over : station_) {
    if (!over.heard && now >= over.end + copy_after) over.heard = changed = true;
  }
  if (changed) copy_draw();
}

void ContactRun::typed_send(Nanoseconds now) {
  std::string text = over_.text();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return;
  goes_on(now);
  const Nanoseconds unit = unit_ns_of(contact_.speed_wpm());
  // Typed while the last one is still keyed: after it, a word gap apart.
  const Nanoseconds start = typed_over_ ? typed_over_->end + 7 * unit : now + typed_lead;
  const std::vector<platform::SignalMark> marks = keyed_marks(qso::keyed_text(text), unit);
  keyer_.send(marks, start);
  const Nanoseconds end = start + (marks.empty() ? 0 : marks.back().up);
  if (typed_over_) {
    // One over with it.
    typed_over_->text += " " + text;
    typed_over_->end = end;
  } else {
    typed_over_ = TypedOver{text, start, end};
  }
  over_.sent();
  over_.draw();
  rows_put(understood_row, understood_rows, {});
}

bool ContactRun::key(std::uint8_t k, Nanoseconds now) {
  cursor_moved_ = true;
  switch (k) {
    case key_escape:
      if (keyer_.busy()) {
        keyer_.stop();
        typed_over_.reset();
        return true;
      }
      return !question_box("End the contact now (y/n)");
    case '\t':
    case key_enter:
      if (k == key_enter && focus_ == over_field) {
        typed_send(now);
      } else if (focus_ == over_field) {
        focus_set(0);
      } else {
        focus_set(focus_ + 1 < over_field ? focus_ + 1 : (typed_ ? over_field : 0));
      }
      return true;
    default:
      break;
  }
  if (is_function_key(k)) {
    switch (function_key_number(k)) {
      case 1:
        // The station's last over again, once it is heard out.
        if (now >= reply_end_ && !keyer_.busy()) schedule(contact_.last_over(), now, false);
        break;
      case 2:
        show_copy_ = !show_copy_;
        keys_draw();
        copy_draw();
        break;
      case 3:
        mode_switch();
        break;
      case 4:
        return false;
      default:
        break;
    }
    return true;
  }
  if (focus_ == over_field) {
    if (over_.key(k)) over_.draw();
  } else {
    log_[static_cast<std::size_t>(focus_)].key(k);
  }
  return true;
}

void ContactRun::break_in(Nanoseconds now) {
  bool sounding = false;
  for (const StationText& over : station_)
    sounding = sounding || (over.start <= now && now < over.end);
  if (!sounding) return;
  // As with QSK: the station stops at once (within the word it keys), and
  // hears the operator out. What it had sent stays in the copy, cut.
  platform::machine().signals_silence();
  std::erase_if(station_, [now](const StationText& over) { return over.start > now; });
  for (StationText& over : station_) {
    if (over.end <= now) continue;
    const double share = static_cast<double>(now - over.start) /
                         static_cast<double>(std::max<Nanoseconds>(over.end - over.start, 1));
    std::size_t keep = static_cast<std::size_t>(share * static_cast<double>(over.text.size()));
    keep = std::min(over.text.find(' ', keep), over.text.size());
    over.text = over.text.substr(0, keep) + " ...";
    over.end = now;
  }
  reply_open_ = false;
  reply_end_ = now;
}

ContactRun* ContactRun::keying_run_ = nullptr;

void ContactRun::key_hook(std::uint8_t k) {
  if (keying_run_ != nullptr) keying_run_->key_during_over(k);
}

void ContactRun::key_during_over(std::uint8_t k) {
  const bool text = k == '\t' || k == key_backspace || (k >= 0x20 && k < 0x7F);
  if (!text || !keys_after_over_.empty()) {
    keys_after_over_.push_back(k);
    return;
  }
  if (k == '\t') {
    focus_set(focus_ + 1 < over_field ? focus_ + 1 : (typed_ ? over_field : 0));
  } else if (focus_ == over_field) {
    if (over_.key(k)) over_.draw();
  } else {
    log_[static_cast<std::size_t>(focus_)].key(k);
  }
}

bool ContactRun::hand_key_poll() {
  if (!OverReceiver::key_down()) return true;
  platform::Machine& m = platform::machine();
  goes_on(m.now());
  if (qso_trainer.settings.qso.break_in) break_in(m.now());
  own_pane_open();
  rows_put(understood_row, understood_rows, {});
  cursor_hide();
  cursor_moved_ = true;
  std::optional<KeyedOver> keyed = receiver_->poll();
  if (keyed) {
    for (const double unit : keyed->word_units_ms) timing_.unit_estimates_ms.push_back(unit);
    for (const KeyedElement& e : keyed->elements) timing_.elements.push_back({e.length_ms, e.dash});
    // Keyed on after the receiver had ended the over (a pause after a
    // slow first word): the parts are read whole together.
    const bool joined = going_on_ && last_keyed_;
    if (joined) {
      KeyedOver whole = *last_keyed_;
      over_join(whole, *keyed);
      keyed = std::move(whole);
      read_overs_.pop_back();
    }
    last_keyed_ = *keyed;
    OverReading reading = read_whole(*keyed, qso::reading_lexicon(contact_.reading_context()));
    read_overs_.push_back({keyed->marks, std::move(reading)});
    double unit_sum = 0;
    for (const double unit : keyed->word_units_ms) unit_sum += unit;
    const double wpm =
        keyed->word_units_ms.empty()
            ? 0
            : qso::wpm_of_unit_ms(unit_sum / static_cast<double>(keyed->word_units_ms.size()));
    // The receiver ends the over after two word gaps; an over without K
    // and its kin waits longer before the station answers. Keyed on
    // before then, it is read whole (goes_on).
    const Nanoseconds extra =
        (qso::over_pause_units(keyed->text) - qso::over_pause_given_units) * receiver_->unit_ns();
    over_in(keyed->text, wpm, keyed->end + extra, joined);
  }
  if (receiver_->stop_key() == key_escape) return !question_box("End the contact now (y/n)");
  if (receiver_->stop_key() == key_f1 && m.now() >= reply_end_) {
    schedule(contact_.last_over(), m.now(), false);
  }
  return true;
}

platform::SignalFading signal_fading(BandFading f, int depth_most_db) {
  f.depth_db = std::min(f.depth_db, depth_most_db);
  return signal_fading_of(f);
}

platform::SignalFading ContactRun::fading_of(const std::string& call) {
  const qso::ContactBand& band = contact_.setup().band;
  if (!band.fading) return {};
  for (const auto& [who, fading] : fadings_) {
    if (who == call) return fading;
  }
  const platform::SignalFading fading =
      signal_fading(band_fading_draw(band_random_), band.fading_depth_most_db);
  fadings_.emplace_back(call, fading);
  return fading;
}

void ContactRun::qrm_run(Nanoseconds now) {
  if (!qrm_ || now < qrm_->next_ns() || !trainer_files.callbook) return;
  // Another station's CQ, off the station's pitch and weaker, at a speed
  // of its own, keyed by a hand.
  if (qrm_->new_station()) {
    callbook::CallRandom calls(qrm_->random().next());
    qrm_call_ = trainer_files.callbook->call_draw(calls);
  }
  const QrmStation& station = qrm_->cq();
  qso::Transmission t;
  t.call = qrm_call_;
  t.text = "CQ CQ DE " + qrm_call_ + " " + qrm_call_ + " K";
  t.wpm = qso::speed_clamped(station.wpm);
  t.fist = qso::Fist::typical;
  t.fist_seed = static_cast<std::uint64_t>(qrm_->next_ns());
  platform::KeyedSignal signal;
  signal.start = std::max(qrm_->next_ns(), now + signal_lead);
  signal.marks = qso::station_marks(t);
  signal.frequency_hz = sidetone_hz() + station.pitch_offset_hz;
  signal.level_db = station.level_db;
  signal.fading = signal_fading(station.fading, contact_.setup().band.fading_depth_most_db);
  platform::machine().signal_schedule(signal);
  qrm_->sent(signal.end());
}

std::optional<Nanoseconds> ContactRun::next_decision() const {
  std::optional<Nanoseconds> next = next_status_;
  const auto sooner = [&next](Nanoseconds t) { next = std::min(*next, t); };
  if (typed_over_) sooner(typed_over_->end);
  for (const StationText& over : station_) {
    if (!over.heard) sooner(over.end + copy_after);
  }
  if (reply_open_) sooner(reply_start_);
  if (qrm_) sooner(qrm_->next_ns());
  if (contact_.finished()) sooner(reply_end_ + end_after);
  return next;
}

ContactResult ContactRun::run() {
  platform::Machine& m = platform::machine();
  start_ns_ = m.now();
  if (!typed_ && keyer_check() == 1) {
    keyer_message();
    typed_ = true;
  }
  focus_ = typed_ ? over_field : 0;
  tone_set(sidetone_divisor);
  const qso::ContactBand& band = contact_.setup().band;
  m.band_noise_set(band_noise_db(band.noise));
  if (band.qrm) {
    // Off the station's pitch enough to be told apart, weaker.
    QrmShape shape;
    shape.pitch_least_hz = 250;
    shape.pitch_most_hz = 450;
    shape.wpm = contact_.speed_wpm();
    shape.level_least_db = -12;
    shape.level_most_db = -4;
    shape.fading = band.fading;
    qrm_.emplace(shape, contact_.setup().seed ^ 0x5152'4D00'5152'4D00ull, start_ns_);
  }
  if (!typed_) {
    receiver_.emplace(contact_.speed_wpm(), qso::over_pause_given_units);
    receiver_->keys_to(key_hook);
  }
  draw();
  if (!typed_) own_pane_open();
  // The station's CQ, when it calls.
  schedule(contact_.start(), start_ns_ + start_pause, false);
  for (;;) {
    const Nanoseconds now = m.now();
    keyer_.run(now);
    if (typed_over_ && !keyer_.busy() && now >= typed_over_->end) {
      const TypedOver typed = *typed_over_;
      typed_over_.reset();
      last_keyed_.reset();
      over_in(typed.text, 0, typed.end);
    }
    heard_update(now);
    qrm_run(now);
    if (contact_.finished() && now >= reply_end_ + end_after && !keyer_.busy()) break;
    bool going = true;
    for (std::uint8_t k; going && (k = static_cast<std::uint8_t>(key_poll())) != 0;) {
      going = key(k, m.now());
    }
    if (going && !typed_ && receiver_) {
      keying_run_ = this;
      going = hand_key_poll();
      keying_run_ = nullptr;
      // The keys typed in the over that a field does not take.
      std::vector<std::uint8_t> waiting;
      waiting.swap(keys_after_over_);
      for (const std::uint8_t k : waiting) going = going && key(k, m.now());
    }
    if (!going) {
      contact_.end();
      break;
    }
    if (now >= next_status_) {
      status_draw(now);
      next_status_ = now - (now - start_ns_) % second + second;
    }
    if (cursor_moved_) {
      // Only when it moved: the loop turns every few milliseconds.
      cursor_moved_ = false;
      if (focus_ == over_field) {
        over_.cursor_here();
      } else {
        log_[static_cast<std::size_t>(focus_)].cursor_here();
      }
    }
    trainer_wait(keyer_.next_edge(), next_decision(), !typed_);
  }
  keyer_.stop();
  m.signals_silence();
  m.band_noise_set(std::nullopt);
  cursor_hide();
  ContactResult result;
  result.log = {log_[0].text(), log_[1].text(), log_[2].text(), log_[3].text()};
  result.timing = std::move(timing_);
  result.keyed = std::move(read_overs_);
  return result;
}

}  // namespace

ContactResult contact_run(qso::Contact& contact, bool typed, bool show_copy) {
  ContactRun run(contact, typed, show_copy);
  return run.run();
}

}  // namespace beeplo
