// A full-screen page of text that waits for any key: the screens that only
// tell the operator something.
#pragma once

#include <initializer_list>

namespace beeplo {

// Draws the full-screen frame with the title highlighted and centred in the
// head, the lines from row 6 on, "< KEY >" in the foot, and waits for a key.
void text_page(const char* title, std::initializer_list<const char*> lines);

}  // namespace beeplo
