// A text's keying by the PARIS rules, for keying at exact times rather than
// with the sender's counted units: a dot is one unit, a dash three, the gap
// inside a character one, between characters three, between words seven.
// The interactive trainers key their stations and the operator's own
// messages this way, so that each ends where the trainer's model says.
//
// Letters are keyed whatever their case; a character without a Morse code
// keys nothing and adds no gap; runs of blanks are one word gap; blanks at
// either end key nothing. The keying ends with the last element.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keyed_signal.h"
#include "random/band.h"

namespace beeplo {

// One stretch of keying: the tone on or off for a number of units.
struct KeyStretch {
  bool on = false;
  int units = 0;

  bool operator==(const KeyStretch&) const = default;
};

// The keying of a text, alternating on and off, starting and ending on.
std::vector<KeyStretch> keying_of(std::string_view text);

// The key-down stretches of a text at a unit's length, from its start: the
// marks of a signal scheduled ahead, or of the operator's own keying.
std::vector<platform::SignalMark> keyed_marks(std::string_view text, std::int64_t unit_ns);

// A station's path fading as drawn for the band, as the machine fades the
// signal keyed for it (no fading when its depth is none).
platform::SignalFading signal_fading_of(const BandFading& fading);

}  // namespace beeplo
