// The code trainer's full-screen menu.
#pragma once

namespace beeplo {

// Runs until the operator leaves it with Esc.
void trainer_menu();

}  // namespace beeplo
