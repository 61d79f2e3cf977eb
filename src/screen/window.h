// Framed windows: a double-line frame with a blank margin cell on each side,
// drawn over the cells it covers after saving them. There is one window and
// one save area; windows do not stack.
#pragma once

#include <array>
#include <cstdint>

namespace beeplo {

struct WindowState {
  std::uint16_t origin = 0;  // cell index of the top-left cell
  std::uint8_t inner_width = 0;
  std::uint8_t inner_height = 0;
  std::uint8_t interior_attribute = 0;
  std::uint8_t frame_attribute = 0;
};

extern WindowState window_state;
// The cells covered by the last window_open, row by row.
extern std::array<std::uint16_t, 2201> window_save_area;

// Coordinates are 0-based, column first, inclusive.
void window_open(int left, int top, int right, int bottom, std::uint16_t interior_attribute,
                 std::uint16_t frame_attribute);
// Restores the cells saved by the last window_open.
void window_close();
// A divider across the current window at a row counted from its top frame.
void window_separator(int row);

}  // namespace beeplo
