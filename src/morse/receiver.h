// The Morse receiver: decodes what the operator keys on the hand key (CTS
// of the port in use) and shows it in the output pane, with the sidetone
// on while the key is down.
//
// Every length is a count of key samples (key_is_down), classified against
// u = receive_unit (all products in 16 bits):
//  - an element of 2u samples or more is a dash, else a dot;
//  - the key going down again after a gap count of 2u or less continues
//    the character; a larger gap ends it; a gap count past 6u ends the word;
//  - dots longer than 8 samples and dashes shorter than 350 enter the
//    character's statistics.
// In automatic mode (receive_fixed_unit 0) the second dot of a character
// that is longer than 8 samples and shorter than u sets u to its length,
// and every word end re-estimates u from the word's last character
// (receive_estimate); receive_idle_limit follows as
// morse.receive_idle_factor x u.
//
// Keys are polled only while the receiver waits for a character to begin,
// once per sample; inside a character and its gaps nothing runs between
// samples but the counting, the comparisons and the tone switches.
// Decoding and the echo come after the gap that ends a character.
#pragma once

#include <cstdint>

namespace beeplo {

// Runs the receiver until one of its ends; morse.pending_key tells which:
// 27 or 187 when Esc or F1 was polled while waiting for keying, 255 when no
// key-down came within first_wait_factor x receive_unit samples, otherwise
// the last key_poll result (as a rule 0) when a gap after a character or a
// word reached receive_idle_limit. With echo non-zero every character, and
// a space after each word, goes to pane_put. While morse.receive_keep is 1
// the characters, the unit after each word end and each character's
// elements are kept as well (morse_state.h), after the gap that ends the
// character, and every key-down with the key-up after it.
//
// Two values of receive_idle_limit, which only a damaged settings file
// holds, would keep Esc from ever being seen: 0 makes the receiver return
// before it samples or polls anything, and 65535 is a limit that the 16-bit
// idle count after a word never passes, so the keyboard is not polled again
// for as long as the key stays up, nor after it goes down. Either is
// replaced by receive_idle_factor x receive_unit at the start, as a word end
// would set it.
void receive_run(std::uint16_t first_wait_factor, std::uint8_t echo);

// The unit from a character's statistics: (mean dot + mean dash) / 4, or
// the mean dot alone, or the mean dash / 3; a unit below 8 or above 100
// becomes 17. Only with both means is receive_idle_limit set anew.
void receive_estimate(std::uint16_t dot_count, std::uint16_t dot_sum, std::uint16_t dash_count,
                      std::uint16_t dash_sum);

}  // namespace beeplo
