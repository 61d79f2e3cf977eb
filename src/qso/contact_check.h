// The check at the end of a contact: the operator's log line against what
// the station sent, and a summary of the operator's sending: the parts of a
// contact that were missing, the words the station could not read, wrong
// calls, and the operator's speed and its spread from the receiver's
// measurements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qso/contact.h"

namespace beeplo::qso {

// The operator's log line as typed.
struct LogEntry {
  std::string call;
  std::string report;
  std::string name;
  std::string location;
};

enum class FieldCheck {
  right,
  wrong,
  empty,     // sent, but nothing logged
  not_sent,  // the station never sent it (the contact ended before)
};

struct FieldResult {
  FieldCheck check = FieldCheck::not_sent;
  std::string logged;  // as typed
  std::string sent;    // as the station sent it ("579", "BOSTON MA")
};

struct LogCheck {
  FieldResult call, report, name, location;
  int right_count() const;
};

// Letter case, spaces and punctuation do not count; a report may be
// logged with cut numbers ("5NN"); a location may be logged without its
// state ("BOSTON" for "BOSTON MA").
LogCheck log_check(const LogEntry& entry, const SentRecord& sent);

// One element as the receiver measured and classified it.
struct KeyedElement {
  double length_ms = 0;
  bool dash = false;
};

// What the caller passes of the receiver's measurements over the contact:
// the unit estimates it made (one at each word end, in milliseconds), and,
// where kept, the elements themselves. Either may be empty.
struct SendingTiming {
  std::vector<double> unit_estimates_ms;
  std::vector<KeyedElement> elements;
};

struct SpeedFigures {
  int samples = 0;        // how many estimates (or elements) the speed comes from; 0: unknown
  double wpm = 0;         // the mean speed
  double wpm_spread = 0;  // the standard deviation of the speed
  double wpm_low = 0;
  double wpm_high = 0;
  int elements = 0;                   // how many elements the next two come from
  double dash_dot_ratio = 0;          // mean dash over mean dot (3 is even keying); 0 without both
  double element_spread_percent = 0;  // spread of the elements in units (dot, dash / 3), in
                                      // percent of their mean
};

// The speed from the unit estimates, or from the elements when there are
// none (a dot is one unit, a dash three); lengths of 0 or less are skipped.
SpeedFigures speed_figures(const SendingTiming& timing);

enum class ContactPart { calls, report, name, qth, end };
// "CALLS", "RST", "NAME", "QTH", "END" for the screen.
std::string_view contact_part_name(ContactPart part);

struct OverWord {
  int over = 0;       // the operator's over it came in, from 1
  std::string word;   // as decoded
  std::string meant;  // for a wrong call: the right one
};

struct SendingSummary {
  int overs = 0;
  // Never understood: "station DE own call" with both calls right, a
  // report, a readable name and location, 73, SK or E E at the end.
  std::vector<ContactPart> missing;
  std::vector<OverWord> unread;
  std::vector<OverWord> wrong_calls;  // the station's or the own call with an error
  std::vector<int> reversed_calls;    // overs with "own call DE station"
  SpeedFigures speed;
};

SendingSummary sending_summary(const Contact& contact, const SendingTiming& timing);

}  // namespace beeplo::qso
