// One contact with the simulated station: the course of the overs from the
// first call to the last "E E", and what the station sends after each over
// of the operator. The caller decodes (or takes typed) text, hands each
// finished over in with the operator's measured speed, and sends what comes
// back; everything the station does is drawn from the contact's seed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qso/over_reader.h"
#include "qso/station.h"
#include "random/random.h"

namespace beeplo::qso {

enum class StartMode {
  station_calls,   // the station calls CQ and the operator answers
  operator_calls,  // the operator calls CQ and a station (none, or two) answers
};

// How demanding the station is; each level is one operator, whole (see
// LevelOperator and level_operator below).
enum class Level { beginner, intermediate, advanced };

// "beginner", "intermediate", "advanced".
std::string_view level_name(Level level);

// How the station keys: machine-even; a typical hand (elements and gaps
// a few per cent apart, marks a little heavy, dashes a little long, word
// gaps a little short); a heavy one (more of all, long word gaps).
enum class Fist { even, typical, heavy };
// "even", "typical", "heavy".
std::string_view fist_name(Fist fist);

// The words an operator sends: plain (the beginner's, always the same few:
// "UR RST IS", "MY NAME IS", "TNX FOR CALL", no cut numbers), the usual
// ones (drawn from the common ways), terse (the old hand's shorter forms
// and more abbreviations: "OP", "TU FER CALL", "CUL").
enum class Wording { plain, usual, terse };

// The band of a contact, in the contest trainer's levels: noise 0 to 10
// (QRN), the paths' fading (QSB) at most fading_depth_most_db deep, a CQ
// close by now and then (QRM).
struct ContactBand {
  int noise = 0;
  bool fading = false;
  int fading_depth_most_db = 15;
  bool qrm = false;
  bool operator==(const ContactBand&) const = default;
};

// The operator a level makes of the station, every side of it together.
//   beginner: 10 to 15 wpm with Farnsworth spacing (the character and word
//     gaps longer by the code trainer's extra space, at least 2 units),
//     plain words, short overs (RST, name, QTH, then 73), each repeat a
//     step slower; a fist no rougher than typical on a quiet band (noise
//     at most 2, fading at most 6 dB, no QRM);
//   intermediate: the usual contact, at the set speed, fist and band;
//   advanced: a step faster than the setting, terse words and cut numbers,
//     the first over long (rig, antenna, weather and years with the
//     report, name and QTH), faster (QRQ) while the operator keys well at
//     its speed; the set fist and band.
struct LevelOperator {
  int wpm_least = 6;  // the station's speed at the start and after repeats
  int wpm_most = 45;
  int steps_faster = 0;  // QRQ steps above the set speed at the start
  int extra_space_least = 0;
  Wording wording = Wording::usual;
  bool short_contact = false;    // 73 after the report, name and QTH
  bool long_first_over = false;  // rig, antenna, weather and years at once
  bool cut_numbers_always = false;
  bool cut_numbers_never = false;
  bool repeats_slower = false;
  bool qrq_of_its_own = false;
  Fist fist_most = Fist::heavy;
  int noise_most = 10;
  int fading_depth_most_db = 15;
  bool qrm = true;  // false: never, whatever the setting
};
const LevelOperator& level_operator(Level level);
// What a level keeps of the fist and band set: within its own.
Fist fist_within(Level level, Fist fist);
ContactBand band_within(Level level, ContactBand band);

// The QSO trainer's settings. The caller keeps them in the trainers'
// settings file beside the contest trainer's.
struct QsoSettings {
  StartMode start_mode = StartMode::station_calls;
  int speed_wpm = 0;      // the station's speed; 0: the code trainer's send speed
  bool show_copy = true;  // show each of the station's overs as text when it ends
  Level level = Level::intermediate;
  Fist fist = Fist::typical;
  // The station stops when the operator keys while it sends (QSK).
  bool break_in = true;
  // The band, in the contest trainer's levels: noise 0 to 10 (QRN), the
  // station's path fading (QSB), a CQ close by now and then (QRM).
  int noise = 3;
  bool fading = true;
  bool qrm = false;
};

// The band the settings ask for.
ContactBand contact_band_of(const QsoSettings& settings);

// The station's starting speed for the settings: their speed (any whole
// wpm of the station's range), or, when they hold 0, the send speed on the
// station's steps.
int qso_start_speed(const QsoSettings& settings, int send_speed_wpm);

struct ContactSetup {
  std::string operator_call;
  // The station of the contact first; a second one may answer the
  // operator's CQ as well. At least one.
  std::vector<StationIdentity> stations;
  StartMode start_mode = StartMode::station_calls;
  Level level = Level::intermediate;
  // The station's fist and the band, as set; the contact keeps them within
  // the level's (Contact::setup() has them so).
  Fist fist = Fist::even;
  ContactBand band;
  int speed_wpm = 20;
  // The code trainer's extra space (units added to each character gap),
  // for the beginner's Farnsworth spacing.
  int extra_space = 0;
  ContactTime time;
  std::uint64_t seed = 1;
  // With operator_calls: the first station already called (it waited
  // through the last contact); the contact starts at the operator's answer.
  bool caller_waiting = false;
};

// One station keying one text. The texts hold only what the sender keys:
// letters, digits, '=' (BT), '?', '/'; prosigns in letters ("KN", "SK",
// "AR"); see keyed_text for the prosign characters.
struct Transmission {
  std::string call;  // who sends
  std::string text;
  int wpm = 20;
  // Units added to each character gap (and three times to each word gap):
  // Farnsworth spacing at the speed of the characters.
  int extra_space = 0;
  Fist fist = Fist::even;
  std::uint64_t fist_seed = 0;  // the hand's jitter in this transmission
  int pitch_offset_hz = 0;      // from the sidetone pitch; 0 for the first station
  // The pause before it: after the operator's over ended, or, with
  // after_previous, after the transmission before it ended.
  int delay_ms = 0;
  bool after_previous = false;
};

// What comes back after one over: nothing (no one answers), one station,
// two calling at once, or the last over and a waiting caller after it.
struct StationOver {
  std::vector<Transmission> transmissions;
  bool repeated = false;  // the station sent its last over again
};

enum class Phase {
  operator_cq,     // waiting for the operator's CQ
  answer_to_cq,    // the station called CQ and waits for an answer
  callers,         // stations answered the operator's CQ; waiting for the pick
  in_contact,      // overs go back and forth
  station_closed,  // the station sent 73 and SK and waits for the operator's last over
  finished,
};

// What the station has sent of what the operator logs; empty or 0 where
// it has not been sent.
struct SentRecord {
  std::string call;
  int report = 0;
  std::string name;
  std::string location;
  std::string city;
};

// The operator's own parts of the contact as the station understood them
// over all overs.
struct OperatorRecord {
  bool calls_in_order = false;  // sent "station DE own call" once, both right
  int report = 0;
  std::optional<Heard> name;
  std::optional<Heard> qth;
  bool closed = false;  // sent 73, SK or the last E E
};

class Contact {
 public:
  explicit Contact(ContactSetup setup);

  // The station's first over: its CQ, or nothing when the operator calls.
  StationOver start();
  // Reads one over of the operator (decoded or typed) and gives the reply.
  // operator_wpm is the speed the operator keyed it at; 0 or less when not
  // known (typed). After the contact is finished nothing comes back.
  StationOver operator_over(std::string_view decoded, double operator_wpm = 0);
  // The operator ends the contact (a key), as it stands.
  void end();

  Phase phase() const { return phase_; }
  bool finished() const { return phase_ == Phase::finished; }
  // The station of the contact: the one picked, or the first before that.
  const Station& station() const;
  // Every station drawn for the contact, in the order of the setup.
  const std::vector<Station>& stations() const { return stations_; }
  // The station's speed for its next over.
  int speed_wpm() const { return wpm_; }
  // The last thing the station sent, to send again on request.
  const StationOver& last_over() const { return last_over_; }
  // The operator's overs as read, in order.
  const std::vector<OverReading>& readings() const { return readings_; }
  // What the reader knows for the next over.
  ReadingContext reading_context() const;
  const SentRecord& sent() const { return sent_; }
  const OperatorRecord& heard() const { return heard_; }
  // The station that did not get the contact and calls again after it.
  std::optional<StationIdentity> waiting_caller() const;
  const ContactSetup& setup() const { return setup_; }

 private:
  struct Caller {
    int wpm = 20;
    int pitch_offset_hz = 0;
  };

  StationOver reply(std::vector<Transmission> transmissions, bool repeated = false);
  Transmission from_station(std::string text);
  StationOver repeat_last();

  StationOver on_operator_cq(const OverReading& r);
  StationOver on_answer_to_cq(const OverReading& r);
  StationOver on_pick(const OverReading& r);
  StationOver on_contact(const OverReading& r);
  StationOver callers_call(const std::vector<int>& which);
  void absorb(const OverReading& r);

  // What the level's operator says where the usual one says `usual`
  // (drawn as ever by the caller): the beginner's plain words (`plain`, or
  // `usual` when empty), or one of the advanced one's terse ways (`usual`
  // when none).
  std::string said(std::string_view usual, std::string_view plain,
                   std::span<const std::string_view> terse);
  std::string and_word() const;  // "ES", the beginner's "AND"
  std::string frame() const;     // "W1AW DE DL1ABC"
  std::string greeting();
  std::string operator_name_or_om();
  std::string first_over_text(const OverReading& r);
  std::string answers(const OverReading& r);
  std::string acknowledgement(const OverReading& r);
  std::string missing_request();
  std::string copy_answer(const OverReading& r);  // to HW?
  std::string comments(const OverReading& r);     // a word back on what the operator told
  std::string rig_text();
  std::string weather_text();
  std::string years_text();
  std::string report_twice();
  std::string final_text(const OverReading& r);
  std::string closing_text(const OverReading& r);
  std::string farewell();  // "GL", or "GN" late in the station's day
  StationOver finish(std::string text);

  ContactSetup setup_;
  Random rng_;
  LevelOperator level_;
  std::vector<Station> stations_;
  std::vector<Caller> callers_;
  Phase phase_;
  int worked_ = 0;            // index of the station of the contact
  std::vector<int> calling_;  // the stations calling the operator now
  int waiting_ = -1;          // the station that calls again after the contact
  int wpm_ = 20;
  int cqs_ = 0;              // the operator's CQs so far
  double operator_wpm_ = 0;  // the operator's speed in the last over
  std::string own_call_copied_;
  bool first_over_sent_ = false;
  bool first_answer_read_ = false;  // the operator's over after the first one
  bool rig_sent_ = false, weather_sent_ = false, years_sent_ = false;
  bool missing_asked_ = false;
  int qrq_given_ = 0;                // the advanced station's own QRQs
  std::uint64_t transmissions_ = 0;  // from the station, for their fist seeds
  SentRecord sent_;
  OperatorRecord heard_;
  StationOver last_over_;
  std::vector<OverReading> readings_;
};

// The text for the sender: the prosign words AR and SK become the
// characters '>' and '@', so that they are keyed as one sign each.
std::string keyed_text(std::string_view text);

}  // namespace beeplo::qso
