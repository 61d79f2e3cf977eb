// The message of the receiving screens when the key line already reads
// down as they open (keyer_check).
#pragma once

namespace beeplo {

// Shows "* * * KEYDOWN OR PORT ERROR * * *" with "< KEY >" in a window,
// waits for any key and restores the screen under the window.
void keyer_message();

}  // namespace beeplo
