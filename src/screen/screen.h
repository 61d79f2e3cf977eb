// The 80 x 25 cell screen and the text writer with its highlight markup.
//
// Two coordinate conventions: 1-based (row, column) for screen_write, the
// menu selector and the line prompt; 0-based (column, row), column first,
// for windows and panes.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace beeplo {

inline constexpr std::uint16_t segment_colour_text = 0xB800;
inline constexpr std::uint16_t segment_monochrome_text = 0xB000;
inline constexpr std::uint16_t cursor_shape_visible = 0x0607;
inline constexpr std::uint16_t cursor_shape_hidden = 0x3F20;
inline constexpr std::uint8_t attribute_normal = 0x07;
inline constexpr std::uint8_t attribute_inverse = 0x70;
inline constexpr std::uint8_t attribute_bright = 0x08;

// Cell index of a 1-based (row, column) position.
constexpr int screen_index(int row, int column) {
  return (row - 1) * platform::screen_columns + (column - 1);
}

void screen_init();
// Every cell becomes a blank in the attribute.
void screen_clear(std::uint16_t attribute);
// Writes a NUL-terminated text from (row, column), 1-based: '^' switches to
// the highlight (base attribute with bit 3 set), '~' back to the base, CR
// and LF each move one row down to the starting column.
void screen_write(int row, int column, std::uint16_t attribute, const char* text);
void cursor_show();
void cursor_hide();

}  // namespace beeplo
