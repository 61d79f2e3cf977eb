// The QSO trainer's settings: the operator's call, who calls CQ, the
// station's speed, whether its overs are shown as text, and how the
// operator answers. Each change is written to TRAINERS.INI at once.
#pragma once

namespace beeplo {

void qso_settings_screen();

}  // namespace beeplo
