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
//
// With the hand key chosen in the settings the operator sends on CTS
// instead: the receiver decodes each over in automatic speed
// (OverReceiver), shows it as it comes, and the over read (read_over) goes
// to the stations as the function keys' messages do; a keyed TU with the
// call and the exchange typed logs the QSO. The function keys and Enter do
// not send then.
#pragma once

#include <optional>
#include <string_view>

#include "callbook/sources.h"
#include "contest/model/contests.h"

namespace beeplo {

void pileup_screen();

// The place of a call from the country list; nothing when it is not known.
std::optional<contest::Place> place_in_book(const callbook::Callbook& book, std::string_view call);

}  // namespace beeplo
