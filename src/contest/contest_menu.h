// The contest/DX trainer, item 2 of the main menu: its full-screen menu
// (Single Calls, Pile-Up, the settings, the best scores, back to the main
// menu), in the look and with the keys of the code trainer's menu.
#pragma once

namespace beeplo {

// Runs until the operator leaves it with Esc or its exit item.
void contest_menu();

// Asks the operator's call in a window; keeps it (and writes the settings)
// when a valid call is typed. True when a call is set afterwards.
bool operator_call_ask();

// The CQ zone that CQ WW sends: the setting's, else that of the call's
// country in the list; 0 when neither is known.
int operator_cq_zone();
// Asks the operator's CQ zone in a window (his call's country is not
// known); keeps it (and writes the settings) when 1 to 40 is typed, and
// says that CQ WW needs it when nothing is. True when a zone is set.
bool operator_zone_ask();

}  // namespace beeplo
