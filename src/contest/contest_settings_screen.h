// The contest trainer's settings: the operator's call, the start speed, the
// pitch spread, the run length, the band conditions (noise, fading, a
// station calling CQ close by, flutter, callers out of turn), the activity
// and the hand key. Each change is written to TRAINERS.INI at once.
#pragma once

namespace beeplo {

void contest_settings_screen();

}  // namespace beeplo
