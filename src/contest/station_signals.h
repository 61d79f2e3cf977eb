// The pile-up's stations as the machine sounds them: each transmission a
// signal scheduled ahead.
#pragma once

#include "contest/model/station.h"
#include "platform/keyed_signal.h"

namespace beeplo {

// A station's transmission as a signal: its text's stretches at its speed,
// the sidetone's pitch plus its offset, its level, fading and flutter, from
// its start.
platform::KeyedSignal keyed_signal_of(const contest::Transmission& transmission);

}  // namespace beeplo
