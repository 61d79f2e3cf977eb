// The reader of the operator's over: what the station understands of the
// decoded text (or the typed one), as a station would read it. It takes
// upper or lower case, '#' for a character the receiver could not read, one
// wrong, missing or extra character in a word, the prosigns in letters
// (AR, SK, KN, BK, BT, KA, SN) and as the receiver's characters ('>' AR,
// '@' SK, '<' KA, '=' BT, ';' SN).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morse/over_reading.h"

namespace beeplo::qso {

// The calls the reader knows: the operator's own and the station's (two
// when two stations answer a CQ), and the station's name, so that
// "TNX HANS" is understood.
struct ReadingContext {
  std::string own_call;
  std::vector<std::string> station_calls;
  std::string station_name;
};

enum class CallOwner { own, station, other };

struct CallRead {
  std::string as_read;  // upper case, as decoded
  CallOwner owner = CallOwner::other;
  int station = -1;    // index into ReadingContext::station_calls for a station
  bool exact = false;  // false: read with one wrong, missing or extra character
};

// One group of calls: "DL1ABC DE W1AW", "DE W1AW W1AW", "DL1ABC DL1ABC".
// Without DE, the own call counts as the sender and the others as called.
struct CallPhrase {
  std::vector<CallRead> to;
  bool de = false;
  std::vector<CallRead> from;
};

enum class Question {
  name,     // NAME?  UR NAME?  PSE NAME
  qth,      // QTH?
  report,   // RST?  RPT?
  rig,      // RIG?
  antenna,  // ANT?
  power,    // PWR?
  weather,  // WX?  TEMP?
  call,     // CALL?  UR CALL?
  repeat,   // PSE AGN, AGN, ?, ??, PSE RPT
  qrz,      // QRZ?: who is calling me?
  qrl,      // QRL?: is the frequency in use?
  copy,     // HW?  HW CPY?: how the station copies the operator
};

enum class SpeedRequest { none, slower, faster };
enum class OverEnd { none, k, kn, bk, ar, sk };

// A value the station copied: a report, a name, a location.
struct Heard {
  std::string value;
  bool clear = true;  // false: it holds an unreadable character
};

// One thing understood, in the order of the over, for the screen's
// "understood:" line: the canonical text and what was read when it differs
// ("TNX" read as "TNK").
struct Understood {
  std::string text;
  std::string as_read;
  bool near = false;  // read with one wrong, missing or extra character
};

struct OverReading {
  std::vector<CallPhrase> calls;
  bool cq = false;
  int report = 0;               // the report sent (599), 0 when none was read
  bool report_unclear = false;  // a report was sent but could not be read
  std::optional<Heard> name;
  std::optional<Heard> qth;
  bool rig = false, antenna = false, power = false, weather = false, age = false;
  // What the operator told of the topics, as read ("IC7300", "DIPOLE",
  // "SUNNY", "5C"); empty when not told.
  std::string rig_told, antenna_told, weather_told, temperature_told;
  std::vector<Question> questions;         // in the order asked, each once
  std::vector<std::string> partial_calls;  // "DL1?" asks again for the calls that begin so
  SpeedRequest speed_request = SpeedRequest::none;
  int speed_wpm = 0;     // QRS 12: the speed asked for; 0 when none was given
  bool closing = false;  // 73 or SK: the operator ends the contact
  bool dit_dit = false;  // E E
  OverEnd end = OverEnd::none;
  std::vector<Understood> understood;
  std::vector<std::string> unread;  // words it could not read or place, as decoded

  bool asks(Question q) const;
  // The understood things joined by spaces, a word read with an error
  // followed by what was read: "DL1ABC DE W1AW TNX(TNK) RST 599 KN".
  std::string understood_text() const;
  // True when nothing at all was understood.
  bool nothing_understood() const { return understood.empty(); }

  // True when it holds a report, a name, a location, a topic, a closing or
  // an understood word that is none of calls, questions, speed requests and
  // the end of the over: the operator said something, not only asked.
  bool content = false;
};

OverReading over_read(std::string_view decoded, const ReadingContext& context);

// What the operator's over on the hand key can hold, for its whole-over
// reading: the words the station understands, the calls and the station's
// name; and what operators tell of: the names, rigs and antennas the
// stations are drawn from, the towns of the gazetteer and the words of an
// antenna's height ("UP 10 M"), and the makers of rigs.
OverLexicon reading_lexicon(const ReadingContext& context);

// How the calls of an over stand for one station (its index in the
// reading context).
enum class CallCheck {
  absent,  // no call in that place
  right,   // the call, exactly
  near,    // the call with one wrong, missing or extra character
  wrong,   // another call, or one that cannot be read
};

// The called calls ("DL1ABC" of "DL1ABC DE W1AW") against a station's call.
CallCheck called_check(const OverReading& reading, int station);
// The sender's calls ("W1AW" of "DL1ABC DE W1AW") against the own call.
CallCheck sender_check(const OverReading& reading);
// The own call as read (the first sender's call), empty when none.
std::string sender_as_read(const OverReading& reading);
// True when one call phrase is "station DE own call", both exact.
bool calls_in_order(const OverReading& reading, int station);
// True when one phrase has them the wrong way round: "W1AW DE DL1ABC".
bool calls_reversed(const OverReading& reading, int station);

}  // namespace beeplo::qso
