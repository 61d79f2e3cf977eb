// How long a text takes in Morse code at a speed.
//
// Timing is PARIS timing: a dot is one unit, a dash three, the gap inside a
// character one, between characters three, between words seven. A unit
// lasts 1200 ms / wpm, or 6000 ms / cpm (characters per minute, 5 cpm =
// 1 wpm). Letters are keyed whatever their case; a character without a
// Morse code keys nothing and adds no gap; runs of spaces are one word gap;
// spaces at either end key nothing. The keying ends with the last element:
// the trailing gap is not part of a text's length.
//
// The sound layer keys a transmission with the same keying (keyed_marks),
// so the end times the trainer computes are the times the signals really
// end.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "morse/keying.h"
#include "text/text.h"

namespace beeplo::contest {

inline constexpr std::int64_t ns_per_ms = 1'000'000;
inline constexpr std::int64_t ns_per_s = 1'000'000'000;

// The length of one Morse unit; a speed below 1 counts as 1 (text/text.h:
// one rounding for both trainers).
using text::unit_ns_at_cpm;
using text::unit_ns_at_wpm;

// The keying itself is the Morse engine's (morse/keying.h): one set of
// rules for the model and for the sound.
using ::beeplo::keying_of;
using ::beeplo::KeyStretch;

// The length of a text's keying in units.
std::int64_t units_of(std::string_view text);

std::int64_t duration_ns_at_wpm(std::string_view text, int wpm);
std::int64_t duration_ns_at_cpm(std::string_view text, int cpm);

}  // namespace beeplo::contest
