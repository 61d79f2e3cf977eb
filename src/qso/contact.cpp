/*
 * Plays the other side of a Morse contact, turning each over the operator keys into the station's
 * answer. operator_over reads the text, adjusts the speed and hands the reading to the handler of
 * the current phase, which moves from the CQ or the callers to the contact, the station's 73 and
 * the end. What was heard, what was sent and which topics were told are kept between overs and
 * decide what is said next. Texts are put together from short phrases by level and by chance; the
 * draws come from one seeded generator, so their order is part of the result. Nothing is answered
 * once the contact is finished.
 */
#include "qso/contact.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <utility>

#include "qso/speed.h"
#include "qso/words.h"
#include "text/text.h"

namespace beeplo::qso {

namespace {

// The terse ways of the advanced operator.
constexpr std::string_view thanks_terse[] = {"TU FER CALL", "TNX CALL", "TKS FER CALL"};
constexpr std::string_view report_terse[] = {"UR", "RST", "UR RST"};
constexpr std::string_view name_terse[] = {"OP", "OP HR", "NAME"};
constexpr std::string_view qth_terse[] = {"QTH", "QTH HR"};
constexpr std::string_view hw_terse[] = {"HW?", "HW CPI?"};
constexpr std::string_view rig_terse[] = {"RIG", "RIG HR"};
constexpr std::string_view antenna_terse[] = {"ANT", "ANT HR"};
constexpr std::string_view weather_terse[] = {"WX", "WX HR"};
// Indexed by the draw in years_text, so it needs as many entries as there are weights in that
// draw.
constexpr std::string_view years_terse[] = {"HAM", "LIC", "QRV"};
constexpr std::string_view fine_terse[] = {"FB", "TU", "TNX"};
constexpr std::string_view report_thanks_terse[] = {"TNX RPT", "TU RPT"};
constexpr std::string_view qso_thanks_terse[] = {"TU FB QSO", "TNX FB QSO"};
constexpr std::string_view see_you_terse[] = {"CUL", "CUAGN", "HPE CUL"};

// Appends words to a text with one space between.
void add(std::string& text, std::string_view words) {
  // Lets callers pass an optional piece without leaving a double space.
  if (words.empty()) return;
  if (!text.empty()) text += ' ';
  text += words;
}

bool has_hash(std::string_view s) { return s.find('#') != std::string_view::npos; }

// Questions that ask for something particular, not only for a repeat.
bool asks_particular(const OverReading& r) {
  // A partial call such as "DL1?" counts as a particular question even when the list of questions
  // is empty.
  if (!r.partial_calls.empty()) return true;
  return std::any_of(r.questions.begin(), r.questions.end(), [](Question q) {
    return q != Question::repeat && q != Question::qrz && q != Question::qrl;
  });
}

// The speed after an over: QRS and QRQ first; otherwise the station follows
// an operator who keys far slower.
int speed_after(int wpm, const OverReading& r, double operator_wpm) {
  // A speed that was named is taken only if it lies in the direction asked for. At 20 WPM, QRS
  // with a nearest step of 15 gives 15, but one of 25 is ignored and the station goes one step
  // down.
  if (r.speed_request == SpeedRequest::slower) {
    const int asked = r.speed_wpm > 0 ? speed_step_nearest(r.speed_wpm) : 0;
    return asked > 0 && asked < wpm ? asked : speed_slower(wpm);
  }
  if (r.speed_request == SpeedRequest::faster) {
    const int asked = r.speed_wpm > 0 ? speed_step_nearest(r.speed_wpm) : 0;
    return asked > wpm ? asked : speed_faster(wpm);
  }
  return speed_courteous(wpm, operator_wpm);
}

}  // namespace

// The tables are built on first use and last as long as the program, so the references handed out
// stay good. Intermediate is the type's defaults unchanged; the other two state only how they
// differ.
const LevelOperator& level_operator(Level level) {
  static const LevelOperator beginner = [] {
    LevelOperator o;
    o.wpm_least = 10;
    o.wpm_most = 15;
    o.extra_space_least = 2;
    o.wording = Wording::plain;
    o.short_contact = true;
    o.cut_numbers_never = true;
    o.repeats_slower = true;
    o.fist_most = Fist::typical;
    o.noise_most = 2;
    o.fading_depth_most_db = 6;
    o.qrm = false;
    return o;
  }();
  static const LevelOperator intermediate;
  static const LevelOperator advanced = [] {
    LevelOperator o;
    o.steps_faster = 1;
    o.wording = Wording::terse;
    o.long_first_over = true;
    o.cut_numbers_always = true;
    o.qrq_of_its_own = true;
    return o;
  }();
  switch (level) {
    case Level::beginner:
      return beginner;
    case Level::intermediate:
      return intermediate;
    case Level::advanced:
      return advanced;
  }
  return intermediate;
}

// The minimum compares the enumerators by value, so Fist must stay declared from the mildest to
// the strongest.
Fist fist_within(Level level, Fist fist) { return std::min(fist, level_operator(level).fist_most); }

ContactBand band_within(Level level, ContactBand band) {
  const LevelOperator& o = level_operator(level);
  // For a beginner, noise 5 becomes 2 and a fading depth of 10 dB becomes 6; a negative noise
  // becomes 0 at any level.
  band.noise = std::clamp(band.noise, 0, o.noise_most);
  band.fading_depth_most_db = std::min(band.fading_depth_most_db, o.fading_depth_most_db);
  band.qrm = band.qrm && o.qrm;
  return band;
}

ContactBand contact_band_of(const QsoSettings& settings) {
  ContactBand band;
  band.noise = settings.noise;
  band.fading = settings.fading;
  band.qrm = settings.qrm;
  return band;
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::beginner:
      return "beginner";
    case Level::intermediate:
      return "intermediate";
    case Level::advanced:
      return "advanced";
  }
  return "intermediate";
}

std::string_view fist_name(Fist fist) {
  switch (fist) {
    case Fist::even:
      return "even";
    case Fist::typical:
      return "typical";
    case Fist::heavy:
      return "heavy";
  }
  return "even";
}

int qso_start_speed(const QsoSettings& settings, int send_speed_wpm) {
  return settings.speed_wpm > 0 ? speed_clamped(settings.speed_wpm)
                                : speed_step_nearest(send_speed_wpm);
}

// Works on whole words: "TU 73 SK" becomes "TU 73 @", while a word that merely contains SK or AR
// is left as it is. Runs of spaces shrink to one, and none is left at either end.
std::string keyed_text(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!word.empty()) {
      if (!out.empty()) out += ' ';
      if (word == "AR") {
        out += '>';
      } else if (word == "SK") {
        out += '@';
      } else {
        out += word;
      }
    }
    start = end + 1;
  }
  return out;
}

Contact::Contact(ContactSetup setup)
    : setup_(std::move(setup)), rng_(setup_.seed), level_(level_operator(setup_.level)) {
  // Brought into the form call_text gives before anything uses it, since it goes into the reading
  // context and the station's own texts.
  setup_.operator_call = call_text(setup_.operator_call);
  // The fist and the band within the level's.
  setup_.fist = fist_within(setup_.level, setup_.fist);
  setup_.band = band_within(setup_.level, setup_.band);
  if (setup_.stations.empty()) {
    // A contact needs a station; a caller that has none gets this one.
    setup_.stations.push_back({"DL1ABC", "Fed. Rep. of Germany", "EU"});
  }
  // At most two stations take part. An index means the same station in setup_.stations, stations_
  // and callers_, and worked_, waiting_ and calling_ hold such indexes.
  const std::size_t count = std::min<std::size_t>(setup_.stations.size(), 2);
  for (std::size_t i = 0; i < count; ++i) {
    stations_.push_back(station_draw(setup_.stations[i], setup_.time, rng_));
    Station& s = stations_.back();
    if (level_.cut_numbers_always) s.cut_numbers = true;
    if (level_.cut_numbers_never) s.cut_numbers = false;
  }
  wpm_ = speed_clamped(setup_.speed_wpm);
  // The steps come before the clamp, so a level that starts faster still keeps within its own
  // limits.
  for (int step = 0; step < level_.steps_faster; ++step) wpm_ = speed_faster(wpm_);
  wpm_ = std::clamp(wpm_, level_.wpm_least, level_.wpm_most);
  callers_.push_back({wpm_, 0});
  if (stations_.size() > 1) {
    // The second station calls at a speed of its own, off the first one's
    // pitch.
    const int shift = rng_.pick(std::array<int, 4>{-2, -1, 1, 2});
    // The menu item is taken as counting from 1, hence the minus 1 to index the table. The shift
    // is never 0, but at either end of the table the clamp can bring the second caller back to the
    // first one's speed.
    const int index = std::clamp(speed_menu_item(wpm_) - 1 + shift, 0,
                                 static_cast<int>(speed_steps_wpm.size()) - 1);
    const int pitch = rng_.between(15, 45) * 10 * (rng_.chance_percent(50) ? 1 : -1);
    callers_.push_back({speed_steps_wpm[static_cast<std::size_t>(index)], pitch});
  }
  // The operator's call as the station believes it to be. It starts out right, a CQ can replace it
  // with a miscopied one, and a later over with the right call corrects it.
  own_call_copied_ = setup_.operator_call;
  if (setup_.start_mode == StartMode::station_calls) {
    phase_ = Phase::answer_to_cq;
  } else if (setup_.caller_waiting) {
    phase_ = Phase::callers;
    calling_ = {0};
  } else {
    phase_ = Phase::operator_cq;
  }
}

const Station& Contact::station() const { return stations_[static_cast<std::size_t>(worked_)]; }

ReadingContext Contact::reading_context() const {
  ReadingContext context;
  context.own_call = setup_.operator_call;
  for (const Station& s : stations_) context.station_calls.push_back(s.call);
  // The name helps the reading only after the station has sent it in its first over.
  if (first_over_sent_) context.station_name = station().name;
  return context;
}

// Still answers after the contact is finished, so a caller left waiting can be taken into a
// contact of its own.
std::optional<StationIdentity> Contact::waiting_caller() const {
  if (waiting_ < 0) return std::nullopt;
  return setup_.stations[static_cast<std::size_t>(waiting_)];
}

StationOver Contact::reply(std::vector<Transmission> transmissions, bool repeated) {
  StationOver over{std::move(transmissions), repeated};
  // An empty over means silence and is not stored, so a repeat asked for later still finds the
  // last words sent.
  if (!over.transmissions.empty()) last_over_ = over;
  return over;
}

Transmission Contact::from_station(std::string text) {
  Transmission t;
  t.call = station().call;
  t.text = std::move(text);
  t.wpm = wpm_;
  // Only a level with a minimum stretches the spaces, and then the wider value wins: a setup of 0
  // with a minimum of 2 gives 2.
  if (level_.extra_space_least > 0) {
    t.extra_space = std::max(setup_.extra_space, level_.extra_space_least);
  }
  t.pitch_offset_hz = callers_[static_cast<std::size_t>(worked_)].pitch_offset_hz;
  t.fist = setup_.fist;
  // Its own seed, not drawn from the contact's: the draws stay as they were.
  t.fist_seed = setup_.seed * 0x9e3779b97f4a7c15ull + ++transmissions_;
  t.delay_ms = rng_.between(4, 12) * 100;
  return t;
}

StationOver Contact::repeat_last() {
  // Patient with a beginner: each repeat a step slower.
  if (level_.repeats_slower) wpm_ = std::max(speed_slower(wpm_), level_.wpm_least);
  StationOver over = last_over_;
  for (Transmission& t : over.transmissions) {
    // In an over with two callers, only the worked station takes the new speed. operator_over may
    // already have changed wpm_, so a QRS that leads here is heard in the repeat.
    if (t.call == station().call) t.wpm = wpm_;
  }
  over.repeated = true;
  return reply(over.transmissions, true);
}

void Contact::end() { phase_ = Phase::finished; }

StationOver Contact::start() {
  // Sends a CQ only where the station calls first; in the other start modes the operator or the
  // callers begin, and the result is empty.
  if (phase_ != Phase::answer_to_cq) return {};
  const std::string& c = station().call;
  std::string text;
  switch (rng_.weighted({40, 40, 20})) {
    case 0:
      text = "CQ CQ CQ DE " + c + " " + c + " " + c + " K";
      break;
    case 1:
      text = "CQ CQ DE " + c + " " + c + " K";
      break;
    default:
      text = "CQ CQ CQ DE " + c + " " + c + " PSE K";
      break;
  }
  sent_.call = c;
  return reply({from_station(text)});
}

// The speed is settled before the handler runs, so the answer already goes out at the new one. The
// reading is made with what the station has sent so far and is kept in readings_; r points into
// that vector, so no handler may add to it.
StationOver Contact::operator_over(std::string_view decoded, double operator_wpm) {
  if (phase_ == Phase::finished) return {};
  readings_.push_back(over_read(decoded, reading_context()));
  const OverReading& r = readings_.back();
  operator_wpm_ = operator_wpm;
  wpm_ = speed_after(wpm_, r, operator_wpm);
  switch (phase_) {
    case Phase::operator_cq:
      return on_operator_cq(r);
    case Phase::answer_to_cq:
      return on_answer_to_cq(r);
    case Phase::callers:
      return on_pick(r);
    case Phase::in_contact:
    case Phase::station_closed:
      return on_contact(r);
    case Phase::finished:
      break;
  }
  return {};
}

void Contact::absorb(const OverReading& r) {
  if (r.report != 0) heard_.report = r.report;
  // A clear copy replaces anything, an unclear one only nothing or another unclear one. A name
  // once read well is therefore not lost to a later garbled over.
  if (r.name && (r.name->clear || !heard_.name || !heard_.name->clear)) heard_.name = r.name;
  if (r.qth && (r.qth->clear || !heard_.qth || !heard_.qth->clear)) heard_.qth = r.qth;
  if (calls_in_order(r, worked_)) heard_.calls_in_order = true;
  if (r.closing || r.dit_dit) heard_.closed = true;
}

// ---- Before the contact ------------------------------------------------------

StationOver Contact::on_answer_to_cq(const OverReading& r) {
  // Done before the calls are checked, so a name or report given along with a wrong call is not
  // lost.
  absorb(r);
  const std::string& c = station().call;
  // Asked again, or slower, or the operator calls CQ as well: the CQ again.
  if (r.cq ||
      (r.calls.empty() && (r.asks(Question::repeat) || r.speed_request != SpeedRequest::none))) {
    return repeat_last();
  }
  // The station's own call is settled first, then the operator's. Leaving out the station's call
  // is accepted, but without the operator's right call the contact does not begin.
  const CallCheck called = called_check(r, worked_);
  const CallCheck sender = sender_check(r);
  if (called == CallCheck::near || called == CallCheck::wrong) {
    // The operator has the station's call wrong: it gives it again.
    return reply({from_station("?? DE " + c + " " + c + " K")});
  }
  if (sender == CallCheck::absent) return reply({from_station("QRZ? DE " + c + " K")});
  if (sender != CallCheck::right) {
    // The copy is quoted back for the operator to correct; one with a # in it is not fit to quote
    // and gets a QRZ instead.
    const std::string copied = sender_as_read(r);
    if (has_hash(copied)) return reply({from_station("QRZ? DE " + c + " K")});
    return reply({from_station("?? " + copied + "? DE " + c + " K")});
  }
  own_call_copied_ = setup_.operator_call;
  phase_ = Phase::in_contact;
  return reply({from_station(first_over_text(r))});
}

StationOver Contact::on_operator_cq(const OverReading& r) {
  if (!r.cq) return {};
  const CallCheck sender = sender_check(r);
  const std::string copied = sender_as_read(r);
  // A CQ without a call that can be read gets no answer.
  if (sender == CallCheck::absent || sender == CallCheck::wrong || has_hash(copied)) return {};
  // A call that is nearly right is answered as copied, so the operator hears the mistake in the
  // callers' words.
  own_call_copied_ = sender == CallCheck::right ? setup_.operator_call : copied;
  ++cqs_;
  const bool two = stations_.size() > 1;
  // Draws nobody, the first station or both. With one station the last weight is 0, which leaves
  // silence 15 chances in 75. From the third readable CQ on, silence is turned into an answer by
  // the first station.
  std::size_t answering = rng_.weighted({15, 60, two ? 25 : 0});
  if (answering == 0 && cqs_ >= 3) answering = 1;  // the band is not that empty
  if (answering == 0) return {};
  calling_ = answering == 1 ? std::vector<int>{0} : std::vector<int>{0, 1};
  phase_ = Phase::callers;
  return callers_call(calling_);
}

StationOver Contact::callers_call(const std::vector<int>& which) {
  std::vector<Transmission> calls;
  for (int i : which) {
    const Station& s = stations_[static_cast<std::size_t>(i)];
    Transmission t;
    t.call = s.call;
    switch (rng_.weighted({40, 35, 25})) {
      case 0:
        t.text = own_call_copied_ + " DE " + s.call + " " + s.call + " K";
        break;
      case 1:
        t.text = "DE " + s.call + " " + s.call + " K";
        break;
      default:
        t.text = s.call + " " + s.call;
        break;
    }
    // Speed requests act on wpm_, which belongs to the worked station; the other caller keeps the
    // speed it was given at the start.
    t.wpm = i == worked_ ? wpm_ : callers_[static_cast<std::size_t>(i)].wpm;
    t.pitch_offset_hz = callers_[static_cast<std::size_t>(i)].pitch_offset_hz;
    t.delay_ms = calls.empty() ? rng_.between(3, 9) * 100 : rng_.between(1, 15) * 100;
    calls.push_back(std::move(t));
  }
  return reply(std::move(calls));
}

StationOver Contact::on_pick(const OverReading& r) {
  // A new CQ brings back the same callers; who answers is not drawn again.
  if (r.cq) return callers_call(calling_);
  if (!r.partial_calls.empty()) {
    // "DL1?": the callers whose calls begin or end so call again.
    std::vector<int> which;
    for (int i : calling_) {
      const std::string& call = stations_[static_cast<std::size_t>(i)].call;
      for (const std::string& part : r.partial_calls) {
        if (text::partial_call_fits(part + '?', call)) {
          which.push_back(i);
          break;
        }
      }
    }
    // If the part fits no caller, they all call again, so the operator is not left in silence.
    return callers_call(which.empty() ? calling_ : which);
  }
  int picked = -1;
  int near = -1;
  for (int i : calling_) {
    // An exact match ends the search and wins over a near one found earlier; of several near ones
    // the first is kept.
    const CallCheck check = called_check(r, i);
    if (check == CallCheck::right) {
      picked = i;
      break;
    }
    if (check == CallCheck::near && near < 0) near = i;
  }
  if (picked < 0 && near >= 0) {
    // Nearly its call: it gives the call again, so the operator can put it
    // right.
    const std::string& c = stations_[static_cast<std::size_t>(near)].call;
    // from_station and absorb work on worked_ and wpm_, so the near caller is put in their place
    // for this one over. Both are put back, because nobody has been picked yet.
    const int keep = worked_;
    worked_ = near;
    const int keep_wpm = wpm_;
    if (near != keep) wpm_ = callers_[static_cast<std::size_t>(near)].wpm;
    absorb(r);
    StationOver over = reply({from_station("?? DE " + c + " " + c + " K")});
    worked_ = keep;
    wpm_ = keep_wpm;
    return over;
  }
  if (picked < 0) return callers_call(calling_);

  if (picked != worked_) {
    worked_ = picked;
    // operator_over applied the request to the first station's speed. The picked caller starts
    // from its own, so the request is applied again to that.
    wpm_ = speed_after(callers_[static_cast<std::size_t>(picked)].wpm, r, operator_wpm_);
  }
  for (int other : calling_) {
    // The other caller gives up, or waits and calls after the contact.
    if (other != picked && rng_.chance_percent(50)) waiting_ = other;
  }
  // The phase of picking is over. From here worked_ alone says who answers, and waiting_ who may
  // call later.
  calling_.clear();
  if (sender_check(r) == CallCheck::right) own_call_copied_ = setup_.operator_call;
  phase_ = Phase::in_contact;
  // Comes after worked_ is set, because the order of the calls is judged against the station
  // picked.
  absorb(r);
  return reply({from_station(first_over_text(r))});
}

// ---- The station's words ---------------------------------------------------------

std::string Contact::said(std::string_view usual, std::string_view plain,
                          std::span<const std::string_view> terse) {
  // Plain wording falls back on the usual words when it has none of its own, and so does terse. A
  // random choice in the argument for the usual words is drawn at every level, and terse draws
  // once more from its list.
  switch (level_.wording) {
    case Wording::plain:
      return std::string(plain.empty() ? usual : plain);
    case Wording::usual:
      break;
    case Wording::terse:
      if (!terse.empty()) return std::string(rng_.pick(terse));
      break;
  }
  return std::string(usual);
}

std::string Contact::and_word() const { return level_.wording == Wording::plain ? "AND" : "ES"; }

std::string Contact::frame() const { return own_call_copied_ + " DE " + station().call; }

std::string Contact::greeting() { return greeting_of_hour(station().local_hour); }

std::string Contact::operator_name_or_om() {
  // A half-read name is not spoken back; "OM" stands in until a clear one is heard.
  if (heard_.name && heard_.name->clear) return heard_.name->value;
  return "OM";
}

std::string Contact::report_twice() {
  const std::string r = report_text(station().report, station().cut_numbers);
  // Keeps the report itself, whether or not it is keyed with cut numbers.
  sent_.report = station().report;
  return r + " " + r;
}

// Builds the over as call frame, thanks or greeting, report, name, QTH, any extras and the turn
// back, with = between the parts. Each item is noted in sent_ as it is added. heard_ must be up to
// date first, which is why callers run absorb before this.
std::string Contact::first_over_text(const OverReading& r) {
  const Station& s = station();
  sent_.call = s.call;
  std::string text = frame();
  if (level_.wording == Wording::plain) {
    // Plain words, what a log needs.
    add(text, "TNX FOR CALL");
  } else if (setup_.start_mode == StartMode::station_calls) {
    add(text, greeting());
    add(text, heard_.name && heard_.name->clear
                  ? heard_.name->value
                  : std::string(rng_.pick(std::array<std::string_view, 2>{"OM", "DR OM"})));
    add(text, said(rng_.chance_percent(50) ? "ES TNX FER CALL" : "TNX FER CALL", "", thanks_terse));
  } else {
    if (r.content) add(text, "R R");
    add(text, greeting());
    add(text, operator_name_or_om());
    if (heard_.report != 0) add(text, said("TNX FER RPT", "", report_thanks_terse));
  }
  add(text, "=");
  add(text, said(rng_.pick(std::array<std::string_view, 4>{"UR RST IS", "UR RST", "RST", "UR"}),
                 "UR RST IS", report_terse));
  add(text, report_twice());
  add(text, "=");
  add(text, said(rng_.pick(std::array<std::string_view, 4>{"NAME", "NAME HR", "OP", "NAME IS"}),
                 "MY NAME IS", name_terse));
  add(text, s.name + " " + s.name);
  sent_.name = s.name;
  add(text, "=");
  if (s.near) {
    add(text, std::string(level_.wording == Wording::plain ? "MY QTH IS NEAR " : "QTH NR ") +
                  s.location + " " + s.location);
  } else {
    add(text, said(rng_.pick(std::array<std::string_view, 3>{"QTH", "QTH IS", "QTH HR"}),
                   "MY QTH IS", qth_terse));
    add(text, s.location + " " + s.location);
  }
  sent_.location = s.location;
  sent_.city = s.city;
  // From now on readings are given the station's name, and on_contact may ask for what it has
  // missed.
  first_over_sent_ = true;
  if (level_.long_first_over) {
    // All at once: the rig and antenna, the weather and the years.
    add(text, "=");
    // These mark their topics as told, so after a first over this long on_contact has no topic
    // left and goes on to the closing.
    add(text, rig_text());
    add(text, "=");
    add(text, weather_text());
    add(text, "=");
    add(text, years_text());
  }
  // What else was asked: the rig, the weather.
  OverReading rest = r;
  // The over has just given these, so only other questions are left to answer. The partial calls
  // go too, or answers would add the call once more.
  std::erase_if(rest.questions, [](Question q) {
    return q == Question::name || q == Question::qth || q == Question::report ||
           q == Question::call;
  });
  rest.partial_calls.clear();
  const std::string more = answers(rest);
  if (!more.empty()) {
    add(text, "=");
    add(text, more);
  }
  add(text, "=");
  add(text, said(rng_.chance_percent(70) ? "HW?" : "HW CPY?", "HW CPY?", hw_terse));
  add(text, frame());
  add(text, "KN");
  return text;
}

std::string Contact::rig_text() {
  const Station& s = station();
  // Set wherever the rig is told, so a rig given in answer to a question does not come again as a
  // topic.
  rig_sent_ = true;
  std::string text(said(rng_.pick(std::array<std::string_view, 3>{"RIG HR IS", "RIG HR", "RIG"}),
                        "MY RIG IS", rig_terse));
  add(text, s.rig);
  add(text, and_word());
  add(text, "PWR");
  add(text, power_text(s.power_w));
  add(text, "=");
  add(text, said(rng_.pick(std::array<std::string_view, 3>{"ANT IS", "ANT", "ANT HR IS"}),
                 "MY ANT IS", antenna_terse));
  add(text, s.antenna);
  return text;
}

std::string Contact::weather_text() {
  const Station& s = station();
  weather_sent_ = true;
  std::string text(said(rng_.pick(std::array<std::string_view, 3>{"WX HR", "WX", "WX IS"}),
                        "MY WX IS", weather_terse));
  add(text, s.weather);
  add(text, and_word());
  add(text, "TEMP");
  add(text, std::to_string(s.temperature) + s.temperature_unit);
  return text;
}

std::string Contact::years_text() {
  const Station& s = station();
  years_sent_ = true;
  const std::string years = std::to_string(s.years_on_air);
  // Drawn before the wording is looked at, so every level uses up the same draw here. Plain
  // wording has one form and ignores the result.
  const std::size_t way = rng_.weighted({40, 30, 30});
  if (level_.wording == Wording::plain) return "HAM FOR " + years + " YEARS";
  if (level_.wording == Wording::terse) return std::string(years_terse[way]) + " " + years + " YRS";
  switch (way) {
    case 0:
      return "BEEN HAM FER " + years + " YRS";
    case 1:
      return "HAM FER " + years + " YRS";
    default:
      return "ON THE AIR " + years + " YRS";
  }
}

// Answers in the order asked and joins the parts with " = "; the result is empty when there is
// nothing to say. It also changes state: it notes what was sent, marks topics as told and may set
// missing_asked_.
std::string Contact::answers(const OverReading& r) {
  const Station& s = station();
  std::string text;
  auto part = [&text](const std::string& words) {
    if (!text.empty()) text += " = ";
    text += words;
  };
  for (Question q : r.questions) {
    switch (q) {
      case Question::name:
        part("NAME " + s.name + " " + s.name);
        sent_.name = s.name;
        break;
      case Question::qth:
        part(std::string(s.near ? "QTH NR " : "QTH ") + s.location + " " + s.location);
        sent_.location = s.location;
        sent_.city = s.city;
        break;
      case Question::report:
        part("UR RST " + report_twice());
        break;
      case Question::rig:
        part(rig_text());
        break;
      case Question::antenna:
        // The antenna or power alone does not mark the rig as told, so the full rig text can still
        // follow as a topic.
        part("ANT " + s.antenna);
        break;
      case Question::power:
        part("PWR " + power_text(s.power_w));
        break;
      case Question::weather:
        part(weather_text());
        break;
      case Question::call:
        part("MY CALL IS " + s.call + " " + s.call);
        break;
      case Question::copy:
        part(copy_answer(r));
        break;
      // These have no words of their own here. on_contact deals with repeat and QRZ before it uses
      // the answers.
      case Question::repeat:
      case Question::qrz:
      case Question::qrl:
        break;
    }
  }
  // A question for the call has already given it above, so a partial call adds it only when that
  // question is absent.
  if (!r.partial_calls.empty() && !r.asks(Question::call)) {
    part("MY CALL IS " + s.call + " " + s.call);
  }
  return text;
}

// Judges this over alone, while missing_request goes by all that was heard. An unclear report and
// name give "PSE RPT UR RST ES NAME", and the flag keeps on_contact from asking a second time.
std::string Contact::copy_answer(const OverReading& r) {
  std::string missing;
  auto item = [this, &missing](std::string_view what) {
    if (!missing.empty()) missing += " " + and_word() + " ";
    missing += what;
  };
  if (r.report_unclear) item("RST");
  if (r.name && !r.name->clear) item("NAME");
  if (r.qth && !r.qth->clear) item("QTH");
  if (!missing.empty()) {
    missing_asked_ = true;
    return "PSE RPT UR " + missing;
  }
  if (!r.unread.empty()) return "MOSTLY OK BUT QSB";
  return said(rng_.pick(std::array<std::string_view, 3>{"SOLID CPY", "FB CPY", "ALL OK"}), "ALL OK",
              {});
}

namespace {

// A temperature as told ("5C", "41F", "-3C"), in Celsius.
std::optional<int> celsius_of(std::string_view told) {
  if (told.empty()) return std::nullopt;
  const char unit = told.back();
  if (unit != 'C' && unit != 'F') return std::nullopt;
  told.remove_suffix(1);
  const bool minus = !told.empty() && told.front() == '-';
  if (minus) told.remove_prefix(1);
  // A unit without digits is no temperature, and three digits at most keep the sum small.
  if (told.empty() || told.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : told) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (minus) value = -value;
  // "41F" gives (41 - 32) * 5 / 9 = 5, and "-3C" gives -3.
  return unit == 'F' ? static_cast<int>(std::lround((value - 32) * 5.0 / 9.0)) : value;
}

std::string first_word(std::string_view text) {
  return std::string(text.substr(0, text.find(' ')));
}

}  // namespace

std::string Contact::comments(const OverReading& r) {
  const Station& s = station();
  std::string text;
  auto part = [&text](const std::string& words) {
    if (!text.empty()) text += " = ";
    text += words;
  };
  if (!r.rig_told.empty()) {
    const std::string rig = first_word(r.rig_told);
    part(rig == s.rig ? "SAME RIG HR " + rig + " HI" : "FB ON THE " + rig);
  }
  if (!r.antenna_told.empty()) part("UR " + r.antenna_told + " WORKS FB");
  if (!r.weather_told.empty()) {
    const std::string weather = first_word(r.weather_told);
    // Only a word known as a weather word counts as the same weather; otherwise the station just
    // tells its own.
    const auto same = word_exact(weather);
    if (same && same->role == WordRole::weather_word && weather == s.weather) {
      part("WX HR ALSO " + weather);
    } else {
      part("HR " + s.weather);
    }
  }
  if (const std::optional<int> told = celsius_of(first_word(r.temperature_told))) {
    // Both sides are compared in Celsius, and a gap of up to 3 degrees counts as the same. A
    // station at 68F is at 20, so for a told 15C it says WARMER HR.
    const int here = s.temperature_unit == 'F'
                         ? static_cast<int>(std::lround((s.temperature - 32) * 5.0 / 9.0))
                         : s.temperature;
    part(here > *told + 3 ? "WARMER HR" : here < *told - 3 ? "COLDER HR" : "ABT SAME HR");
  }
  if (r.qth && r.qth->clear) part("FB QTH " + r.qth->value);
  return text;
}

std::string Contact::acknowledgement(const OverReading& r) {
  std::string text(said(rng_.pick(std::array<std::string_view, 3>{"R R", "R", "OK"}), "R R", {}));
  // Thanks for a name given in this over, not for one remembered from earlier.
  if (r.name && r.name->clear) {
    add(text, said(rng_.chance_percent(50) ? "FB" : "TNX", "TNX", fine_terse));
    add(text, r.name->value);
  } else {
    add(text, level_.wording == Wording::plain ? "OK" : "FB");
  }
  if (r.report != 0) add(text, said("TNX FER RPT", "TNX FOR RPT", report_thanks_terse));
  return text;
}

// Asks for what is still missing from all the overs so far: with a report heard, an unclear name
// and no QTH it gives "PSE UR NAME ES QTH?". The flag is set even when nothing is missing, so this
// is done once in a contact. on_contact looks for the opening words.
std::string Contact::missing_request() {
  std::string missing;
  auto item = [this, &missing](std::string_view what) {
    if (!missing.empty()) missing += " " + and_word() + " ";
    missing += what;
  };
  if (heard_.report == 0) item("RST");
  if (!heard_.name || !heard_.name->clear) item("NAME");
  if (!heard_.qth || !heard_.qth->clear) item("QTH");
  missing_asked_ = true;
  return missing.empty() ? "" : "PSE UR " + missing + "?";
}

std::string Contact::farewell() {
  const int hour = station().local_hour;
  // The night runs over midnight, so 20 to 23 and 0 to 3 give GN.
  return hour >= 20 || hour < 4 ? "GN" : "GL";
}

// The station closes first here. The contact stays open for the operator's last over, and the
// caller has already moved the phase to station_closed.
std::string Contact::closing_text(const OverReading& r) {
  std::string text = frame();
  add(text, acknowledgement(r));
  const std::string more = answers(r);
  if (!more.empty()) {
    add(text, "=");
    add(text, more);
  }
  add(text, "=");
  add(text, said("TNX FER FB QSO", "TNX FOR QSO", qso_thanks_terse));
  add(text, operator_name_or_om());
  add(text, "=");
  add(text, said(rng_.pick(std::array<std::string_view, 3>{"HPE CUAGN", "CUAGN", "HPE CU AGN"}),
                 "HOPE CU AGN", see_you_terse));
  add(text, "= 73");
  add(text, and_word());
  add(text, farewell());
  add(text, frame());
  add(text, "SK");
  return text;
}

// The counterpart for when the operator closes first: it ends with the last dits as well, because
// finish allows no further over.
std::string Contact::final_text(const OverReading& r) {
  std::string text = frame();
  add(text, rng_.chance_percent(50) ? "R R" : "R");
  const std::string more = answers(r);
  if (!more.empty()) {
    add(text, more);
    add(text, "=");
  }
  add(text, said("TNX FER QSO", "TNX FOR QSO", qso_thanks_terse));
  add(text, operator_name_or_om());
  add(text, "73");
  add(text, and_word());
  add(text, farewell());
  add(text, "SK E E");
  return text;
}

StationOver Contact::finish(std::string text) {
  phase_ = Phase::finished;
  std::vector<Transmission> over{from_station(std::move(text))};
  // A caller left over from on_pick calls as soon as this station is done, in the same over but as
  // its own transmission with its own speed and pitch.
  if (waiting_ >= 0) {
    const Station& s = stations_[static_cast<std::size_t>(waiting_)];
    Transmission call;
    call.call = s.call;
    call.text = own_call_copied_ + " DE " + s.call + " " + s.call + " K";
    call.wpm = callers_[static_cast<std::size_t>(waiting_)].wpm;
    call.pitch_offset_hz = callers_[static_cast<std::size_t>(waiting_)].pitch_offset_hz;
    call.delay_ms = rng_.between(8, 20) * 100;
    call.after_previous = true;
    over.push_back(std::move(call));
  }
  return reply(std::move(over));
}

// ---- In the contact ------------------------------------------------------------

StationOver Contact::on_contact(const OverReading& r) {
  absorb(r);
  const bool particular = asks_particular(r);

  // Cases are tried from the most pressing down: closing, repeats, unreadable overs, then the
  // station's own close. An over that gets past them moves the contact forward.
  if (r.closing || r.dit_dit) {
    if (phase_ == Phase::in_contact) return finish(final_text(r));
    // The station said its 73 already: the last dits, after any answer.
    const std::string more = answers(r);
    // A question in the operator's last over is still answered before the dits.
    if (more.empty()) return finish(rng_.chance_percent(50) ? "E E" : "TU E E");
    return finish(frame() + " " + more + " 73 SK E E");
  }
  // Asked to repeat, or only to go slower: the last over again. QRQ alone
  // goes on, faster.
  if ((r.asks(Question::repeat) && !particular) ||
      (!r.content && !particular && r.speed_request == SpeedRequest::slower)) {
    return repeat_last();
  }
  if (r.asks(Question::qrz) && !r.content && !particular) {
    // Who is calling: the calls again.
    return reply({from_station(frame() + " " + station().call + " KN")});
  }
  if (!r.content && !particular && !r.unread.empty()) {
    // Nothing but words it could not read.
    return reply({from_station(frame() + " " + said("SRI", "SORRY", {}) + " ?? PSE AGN KN")});
  }

  const bool bk = r.end == OverEnd::bk;
  // The over around its body: the calls and KN, or after the operator's
  // BK only BK (a quick turn without calls).
  auto wrapped = [&](const std::string& body, const std::string& end, bool separated) {
    // The quick turn drops the calls, the HW? and the closing sign; end and separated have no
    // effect then.
    if (bk) return "BK " + body + " BK";
    std::string text = frame();
    add(text, body);
    if (separated) add(text, "=");
    if (end == "KN") add(text, rng_.chance_percent(60) ? "HW?" : "");
    add(text, frame());
    add(text, end);
    return text;
  };

  if (phase_ == Phase::station_closed) {
    // The operator goes on after the station's 73: it answers and closes
    // again, or ends the contact.
    const std::string more = answers(r);
    if (more.empty()) return finish(frame() + " R TU 73 SK E E");
    std::string body = more;
    add(body, "= 73");
    return reply({from_station(wrapped(body, "SK", false))});
  }

  // Worked out before the rest of the body, because answering may tell the rig or the weather or
  // ask for what is missing, and the steps below go by those flags.
  const std::string more = answers(r);
  // No topic is told here and first_answer_read_ stays unset, so asking for missing items waits
  // for an over with content.
  if (!r.content && !more.empty()) {
    // Only questions: the answers, and the turn back.
    return reply({from_station(wrapped(more, "KN", false))});
  }

  std::string body = acknowledgement(r);
  if (r.speed_request == SpeedRequest::faster) add(body, "QRQ");
  const std::string words_back = comments(r);
  if (!words_back.empty()) {
    add(body, "=");
    add(body, words_back);
  }
  if (!more.empty()) {
    add(body, "=");
    add(body, more);
  }
  if (first_over_sent_ && !first_answer_read_) {
    first_answer_read_ = true;
    // Skipped if copy_answer has already asked.
    const std::string missing = missing_asked_ ? "" : missing_request();
    if (!missing.empty()) {
      add(body, "=");
      add(body, missing);
    }
  }
  if (level_.short_contact && first_answer_read_) {
    // Short: what is missing asked for, then the 73 after the report,
    // name and QTH.
    if (body.find("PSE UR") != std::string::npos) {
      return reply({from_station(wrapped(body, "KN", true))});
    }
    phase_ = Phase::station_closed;
    std::string text = frame();
    add(text, body);
    add(text, "= TNX FOR QSO");
    add(text, operator_name_or_om());
    add(text, "= 73");
    add(text, frame());
    add(text, "SK");
    return reply({from_station(text)});
  }
  // Offered at most twice, and only when every word was read and the operator keeps at least nine
  // tenths of the speed: at 20 WPM that is 18. The new speed already holds for this over, since
  // from_station reads wpm_ later.
  if (level_.qrq_of_its_own && qrq_given_ < 2 && r.unread.empty() && operator_wpm_ >= wpm_ * 0.9 &&
      wpm_ < speed_steps_wpm.back()) {
    // The operator keys well at its speed: it goes faster.
    ++qrq_given_;
    wpm_ = speed_faster(wpm_);
    add(body, "= QRQ");
  }
  std::string topic;
  // One step in each over: the rig first, then whatever is untold of weather and years together,
  // then the closing. Topics already told in an answer are skipped.
  if (!rig_sent_) {
    topic = rig_text();
  } else if (!weather_sent_ || !years_sent_) {
    if (!weather_sent_) topic = weather_text();
    if (!years_sent_) {
      if (!topic.empty()) topic += " = ";
      topic += years_text();
    }
  } else {
    // All told: the station closes.
    phase_ = Phase::station_closed;
    // The body made so far is dropped, because closing_text writes its own acknowledgement and
    // answers.
    return reply({from_station(closing_text(r))});
  }
  add(body, "=");
  add(body, topic);
  return reply({from_station(wrapped(body, "KN", true))});
}

}  // namespace beeplo::qso
