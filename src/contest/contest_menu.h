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

}  // namespace beeplo
