// The program's top level: the full-screen main menu and the exit
// confirmation.
#pragma once

namespace beeplo {

// Runs until the operator has confirmed the exit.
void main_menu();
// Asks "Exit Program (y/n)" in a window and waits for y or n (either case);
// 1 for yes, 0 for no.
int confirm_exit();

}  // namespace beeplo
