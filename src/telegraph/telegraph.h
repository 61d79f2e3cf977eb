// The telegraph recorder: the key line drawn as a strip chart on the 640 x
// 200 two-colour graphics page.
//
// The recorder samples the key line at an even rate and sets one pixel for
// every key-down sample, column after column, in 23 rows 8 pixels apart
// (pixel rows 16, 24, ..., 192), so that dots and dashes show as short and
// long runs of lit pixels. The chart's time axis is the sample count: a
// sample is one read of the key line, telegraph_factor loop units of busy
// waiting and one keyboard poll, and between two samples nothing runs but
// the pixel write, the counters and the loop tests. The speaker follows the
// key sample by sample.
#pragma once

#include <cstdint>

namespace beeplo {

// The full-screen telegraph menu: start the recorder, choose its speed, or
// go back. Not shown when the key line reads down as it opens (the keyer
// message instead).
void telegraph_menu();

// The recorder, page after page, until Escape; returns in 80 x 25 text mode
// with the cursor hidden, the tone off and morse.pending_key 0. Where the
// graphics mode cannot be shown, a message that waits for a key instead.
void telegraph_record();

// One choice of the telegraph speed: settings.telegraph_speed_item (kept
// on Escape) and settings.telegraph_factor from it, also after Escape.
void telegraph_speed_menu();

// One sample of the recorder: 1 when the key line reads down (the tone
// switched on), else 0 (the tone switched off); then telegraph_factor loop
// units, then one keyboard poll into morse.pending_key, which switches the
// tone off when it found a key.
std::uint8_t telegraph_sample();

}  // namespace beeplo
