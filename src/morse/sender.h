// The Morse sender: one character keyed on the speaker and, at the same
// moment, on RTS of the port in use.
//
// All timing is busy waiting in Morse units; every unit ends with one
// keyboard poll, so keys pressed while a character is sent are seen after it
// in pending_key, while the character itself is never cut short.
//
// Lengths in units, with e = extra_space: a dot is 1 on and 1 off, a dash 3
// on and 1 off; after the last element of a character the character gap of
// 2 + e silent units; a space, CR or LF is a word gap of 3 x (2 + e).
#pragma once

#include <cstdint>

namespace beeplo {

// Units added to every character gap (0 to 9); not stored.
extern std::uint8_t extra_space;
// The last key that a timed loop polled: from the sender, the last non-zero
// key_poll_fkeys result of the current character (1 to 10 for F1 to F10, 27
// for Esc, else a key code), 0 when none.
extern std::uint8_t pending_key;

// Keys one character: space, LF and CR as a word gap, ',' to '[' by
// morse_table. A character without a code keys nothing but the character
// gap. Clears pending_key first.
void send_char(std::uint8_t c);

// One Morse unit: send_unit_factor loop units of busy waiting, then one
// keyboard poll into pending_key.
void morse_unit();

// The steps of send_char.
void send_dot();
void send_dash();
void char_gap();
void word_gap();

}  // namespace beeplo
