// The edit pane: a rectangle of the screen edited from the keyboard
// interrupt while the main flow does something else.
#pragma once

#include <cstdint>

namespace beeplo {

// Edits the open pane with one key code; called by the keyboard handler in
// capture mode, also with 0.
void edit_pane_key(std::uint8_t key_code);

}  // namespace beeplo
