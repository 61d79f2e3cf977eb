// The report of the operator's sending on the hand key, from the element
// lengths of a whole contact (or run) as the receiver measured them and the
// whole-over reading classed them: the speed from the unit fitted over all
// elements, the dash:dot ratio and the weight, each class's spread, the
// gaps between characters and words in units, and each word run together
// with the one before it (a gap under 5 units), named with its gap.
//
// The unit is the mean of a dot and of a gap inside a character: a weight
// lengthens the marks by what it takes from the gaps, so their mean is the
// unit whatever the weight. Spreads no larger than the measurement's own
// resolution (a key sample) are none.
//
// Pure: the standard library.
#pragma once

#include <string>
#include <vector>

#include "morse/over_reading.h"

namespace beeplo {

// One over as keyed (its marks, ms) and as read.
struct ReadOver {
  std::vector<KeyMark> marks;
  OverReading reading;
};

struct RunTogether {
  std::string words;  // the two words as one: "W1AWW1AW"
  double gap_units = 0;
};

struct SendingReport {
  int elements = 0;  // marks measured; 0: nothing to report
  double unit_ms = 0;
  double wpm = 0;
  double dash_dot = 0;  // a dash's length over a dot's
  double weight = 50;   // per cent: 50 even, more for marks longer than the gaps
  // Spread (standard deviation over mean, per cent) of each class: 0 when
  // within the measurement's resolution.
  double dot_spread = 0;
  double dash_spread = 0;
  double element_gap_spread = 0;
  double character_gap_spread = 0;
  double word_gap_spread = 0;
  // The mean gaps in units (3 and 7 are even); 0 when there were none.
  double character_gap_units = 0;
  double word_gap_units = 0;
  std::vector<RunTogether> run_together;
};

// resolution_ms: how finely the lengths were measured (the key sample).
SendingReport sending_report(const std::vector<ReadOver>& overs, double resolution_ms);

// The report in lines of at most `width` characters, the first for
// "Your sending: " to lead ("20.0 wpm, dash:dot 3.00 (3 is even), weight 50").
std::vector<std::string> sending_report_lines(const SendingReport& report, std::size_t width);

}  // namespace beeplo
