// The station's keying of one transmission: the text's PARIS keying at
// its speed, with the Farnsworth spacing it asks for (character gaps
// longer by extra_space units, word gaps by three times as many).
#pragma once

#include <vector>

#include "platform/keyed_signal.h"
#include "qso/contact.h"

namespace beeplo::qso {

// The key-down stretches of the transmission from its start.
std::vector<platform::SignalMark> station_marks(const Transmission& t);

}  // namespace beeplo::qso
