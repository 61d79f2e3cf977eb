#include "screen/edit_pane.h"

namespace beeplo {

// The pane's editing comes with the page editor; until then no pane is ever
// open, so a key has nothing to edit.
void edit_pane_key(std::uint8_t) {}

}  // namespace beeplo
