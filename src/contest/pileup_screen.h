// The Pile-Up on the screen: the stations answer the operator's CQ at
// their own pitches, speeds and levels (signals scheduled ahead, mixed with
// band noise), the operator works them with the contest keys and the two
// fields while they sound, the log grows, the run's time runs down; at its
// end the log is checked and the score enters the best scores.
//
// Keys: F1 CQ, F2 the exchange, F3 TU, F4 my call, F5 his call, F6 NR?,
// F7 "?", F8 AGN, Enter what fits the moment (CQ; call and exchange; TU
// and log), Tab (or a blank in the call) to the other field, Esc stops the
// sending, and when nothing is sent ends the run.
#pragma once

namespace beeplo {

void pileup_screen();

}  // namespace beeplo
