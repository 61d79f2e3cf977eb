/*
 * Prepares the text screen and writes marked-up text directly into its cells. screen_init clears
 * three interrupt flags, notes which text segment belongs to the display, selects page 0, hides
 * the cursor and blanks the screen.
 */
#include "screen/screen.h"

#include "interrupt/interrupt_state.h"
#include "platform/machine.h"
#include "screen/toolkit_state.h"

namespace beeplo {

void screen_init() {
  interrupts.edit_capture = 0;
  interrupts.line_prompt_active = 0;
  interrupts.hooks_installed = 0;
  platform::Machine& m = platform::machine();
  toolkit.screen_segment = m.crt_controller_port() == platform::crt_port_colour
                               ? segment_colour_text
                               : segment_monochrome_text;
  m.display_page_select(0);
  cursor_hide();
  screen_clear(attribute_normal);
}

void screen_clear(std::uint16_t attribute) {
  platform::Machine& m = platform::machine();
  const platform::Cell blank{' ', static_cast<std::uint8_t>(attribute)};
  for (int i = 0; i < platform::screen_cell_count; ++i) m.cell_write(i, blank);
}

void screen_write(int row, int column, std::uint16_t attribute, const char* text) {
  platform::Machine& m = platform::machine();
  const auto base = static_cast<std::uint8_t>(attribute);
  std::uint8_t current = base;
  int line_start = screen_index(row, column);
  int position = line_start;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<std::uint8_t>(*p);
    switch (c) {
      case '^':
        // A base of 0x07 becomes 0x0F; a base that already has bit 3 set looks the same with and
        // without the mark.
        current = base | attribute_bright;
        break;
      case '~':
        current = base;
        break;
      case '\n':
      case '\r':
        // Counting from line_start rather than position keeps the starting column. A CR LF pair
        // moves two rows, so one of them is enough for a line break.
        line_start += platform::screen_columns;
        position = line_start;
        break;
      default:
        m.cell_write(position++, {c, current});
    }
  }
}

void cursor_show() { platform::machine().cursor_type_set(cursor_shape_visible); }

void cursor_hide() { platform::machine().cursor_type_set(cursor_shape_hidden); }

}  // namespace beeplo
