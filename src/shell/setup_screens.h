// The setup screens of the main menu.
#pragma once

namespace beeplo {

void speed_correction();
void program_info();
void port_menu();

}  // namespace beeplo
