// The code trainer's full-screen menu: the practice screens and the three
// speed dialogs.
#pragma once

namespace beeplo {

// Runs until the operator leaves it with Esc or "eXit to Menu". The bar
// starts on the first item and comes back on the item used last.
void trainer_menu();

}  // namespace beeplo
