// Single Calls: the callsign ladder on the screen. Each call is keyed once
// on the speaker and RTS at the ladder's speed; the operator types the copy
// (also while it sounds) and presses Enter; F8 asks for the one repeat of a
// call. Every call is listed with what was sent and typed, the errors
// marked, the speed, the points and the country and continent from the
// country list; the end shows the score and enters it into the best scores.
#pragma once

namespace beeplo {

void single_calls_screen();

}  // namespace beeplo
