// The text screen toolkit's state: its records, save areas and slots.
//
// Every global of the toolkit is a field here, under its own name; a part
// of the toolkit that needs a new one adds it here with its initial value.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"
#include "screen/screen.h"

namespace beeplo {

// The current framed window.
struct WindowState {
  std::uint16_t origin = 0;  // cell index of the top-left cell
  std::uint8_t inner_width = 0;
  std::uint8_t inner_height = 0;
  std::uint8_t interior_attribute = 0;
  std::uint8_t frame_attribute = 0;
};

// The output pane (screen/output_pane.h), set by pane_open.
struct OutputPane {
  std::uint16_t origin = 0;   // cell index of the top-left cell
  std::uint8_t width = 0;     // columns
  std::uint8_t last_row = 0;  // rows - 1
  // The cursor, counted from the pane's top-left cell, and its cell index.
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  std::uint16_t cursor_cell = 0;
  std::uint8_t attribute = 0;    // of every cell the pane writes
  std::uint8_t cursor_flag = 0;  // non-zero: the cursor cell shows the mark
  std::uint8_t wrap_flag = 0;    // non-zero: a full line breaks at its last blank
};

// The edit pane (screen/edit_pane.h), set by edit_open. While the pane has
// the keyboard only the keyboard interrupt touches it; edit_open fills it
// with interrupts disabled.
struct EditPane {
  std::uint16_t origin = 0;   // cell index of the top-left cell
  std::uint8_t width = 0;     // columns
  std::uint8_t last_row = 0;  // rows - 1
  // The cursor, counted from the pane's top-left cell, and its cell index.
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  std::uint16_t cursor_cell = 0;
  std::uint8_t text_attribute = 0;    // of every character and blank the pane makes
  std::uint8_t cursor_attribute = 0;  // of the cursor cell while the cursor shows
  std::uint8_t wrap_flag = 0;         // 1: a full line breaks at its last blank
  std::uint8_t updown_flag = 0;       // 1: Up and Down move the cursor
  std::uint8_t scroll_flag = 0;       // 1: passing the bottom row scrolls the pane
  // Rows with text in them scrolled out of the top since edit_open.
  std::uint16_t rows_lost = 0;
};

struct ToolkitState {
  // The text memory in use; colour text until screen_init has looked.
  std::uint16_t screen_segment = segment_colour_text;
  // The one window and the cells covered by the last window_open, row by
  // row.
  WindowState window_state{};
  std::array<platform::Cell, 2201> window_save_area{};
  // The menu selector: hot-key slot i (1 to 16) chooses result i, 0 is an
  // empty slot; the cells under the bar before it was drawn.
  std::array<std::uint8_t, 16> hotkey_slots{};
  std::array<platform::Cell, platform::screen_columns> bar_save_area{};
  // The line typed at the last line_prompt, NUL-terminated in its text.
  platform::LineInputBlock line_buffer{};
  // The one output pane.
  OutputPane output_pane{};
  // The one edit pane.
  EditPane edit_pane{};

  void reset() { *this = ToolkitState(); }
};

extern ToolkitState toolkit;

}  // namespace beeplo
