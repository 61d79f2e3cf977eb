// The receive practice: the operator keys Morse on the hand key and reads
// back what the receiver decoded, in a pane under a header with the two
// keys that work here (Escape back to the menu, F1 to clear the pane).
#pragma once

namespace beeplo {

// Not entered when the key line already reads down (keyer_check): the
// operator sees the message and the caller's screen comes back. Escape and
// F1 act while the receiver waits for a character to begin.
void receive_practice();

}  // namespace beeplo
