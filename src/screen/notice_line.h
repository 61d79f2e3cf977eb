// The notice line at the foot of the full-screen menus.
#pragma once

#include <cstdint>

namespace beeplo {

// Draws the notice at the 1-based (row, column) in bright white on black,
// through the display's text output. The menus draw it at row 24, column 19.
void notice_line(std::uint8_t row, std::uint8_t column);

}  // namespace beeplo
