// The station's keying of one transmission: the text's PARIS keying at
// its speed, with the Farnsworth spacing it asks for (character gaps
// longer by extra_space units, word gaps by three times as many), by its
// fist: an even one keys exact lengths; a typical or heavy hand jitters
// every element and gap (seeded by the transmission), keys its marks
// heavier than its gaps, its dashes longer than three dots and its word
// gaps shorter or longer than seven units.
#pragma once

#include <vector>

#include "platform/keyed_signal.h"
#include "qso/contact.h"

namespace beeplo::qso {

// What a fist keys, in units of its speed.
struct FistFigures {
  double jitter = 0;  // the spread of every element and gap, as a share of it
  double weight = 0;  // units on each mark, off the gap after it
  double dash_units = 3;
  double word_units = 7;
};
FistFigures fist_figures(Fist fist);

// The key-down stretches of the transmission from its start.
std::vector<platform::SignalMark> station_marks(const Transmission& t);

}  // namespace beeplo::qso
