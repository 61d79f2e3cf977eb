// The setup screens of the main menu: the loop speed by hand, the program
// information with the key's wiring, and the choice of the serial port.
// Each opens one window over the main menu, which draws itself again after.
#pragma once

namespace beeplo {

// Shows loop_speed and takes a new one; an empty line or 0 keeps it.
void speed_correction();
// Shows the port in use and how the key is wired to it; waits for a key.
void program_info();
// Chooses COM1 or COM2; DTR drops while the menu is open and rises on the
// port chosen (the old one after Esc).
void port_menu();

}  // namespace beeplo
