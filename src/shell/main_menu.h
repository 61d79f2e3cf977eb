// The program's top level.
#pragma once

namespace beeplo {

// Runs until the operator has confirmed the exit.
void main_menu();

}  // namespace beeplo
