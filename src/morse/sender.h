// The Morse sender: one character keyed on the speaker and, at the same
// moment, on RTS of the port in use.
//
// All timing is busy waiting in Morse units; every unit ends with one
// keyboard poll, so keys pressed while a character is sent are seen after it
// in morse.pending_key, while the character itself is never cut short.
//
// Lengths in units, with e = morse.extra_space: a dot is 1 on and 1 off, a
// dash 3 on and 1 off; after the last element of a character the character
// gap of 2 + e silent units; a space, CR or LF is a word gap of 3 x (2 + e).
#pragma once

#include <cstdint>
#include <vector>

#include "morse/keying.h"

namespace beeplo {

// Keys one character: space, LF and CR as a word gap, ',' to '[' by
// morse_table. A character without a code keys nothing but the character
// gap. Clears morse.pending_key first.
void send_char(std::uint8_t c);

// One Morse unit: send_unit_factor loop units of busy waiting, then one
// keyboard poll into morse.pending_key.
void morse_unit();

// What send_char keys for a character, in Morse units at an extra space:
// appended to `out`, a stretch of the same state as the last one there
// lengthening it. For a text keyed without the sender's waits (an audio
// file of the practice text).
void send_char_stretches(std::uint8_t c, std::uint8_t extra_space, std::vector<KeyStretch>& out);

// The steps of send_char.
void send_dot();
void send_dash();
void char_gap();
void word_gap();

}  // namespace beeplo
