// Framed windows: a double-line frame with a blank margin cell on each side,
// drawn over the cells it covers after saving them. There is one window and
// one save area; windows do not stack.
#pragma once

#include <cstdint>

namespace beeplo {

// The window and its save area are toolkit.window_state and
// toolkit.window_save_area (screen/toolkit_state.h).

// Coordinates are 0-based, column first, inclusive.
void window_open(int left, int top, int right, int bottom, std::uint16_t interior_attribute,
                 std::uint16_t frame_attribute);
// Restores the cells saved by the last window_open.
void window_close();
// A divider across the current window at a row counted from its top frame.
void window_separator(int row);

}  // namespace beeplo
