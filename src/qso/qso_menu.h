// The QSO trainer, item 3 of the main menu: its menu (a contact, the
// settings), and what its screens share.
#pragma once

namespace beeplo {

// The trainer's menu; returns to the main menu.
void qso_menu();

// Asks for the operator's call (and keeps it); false when none was given.
bool qso_call_ask();

}  // namespace beeplo
