#include "screen/window.h"

#include "platform/machine.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"

namespace beeplo {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t double_top_left = 0xC9;
constexpr std::uint8_t double_top_right = 0xBB;
constexpr std::uint8_t double_bottom_left = 0xC8;
constexpr std::uint8_t double_bottom_right = 0xBC;
constexpr std::uint8_t double_horizontal = 0xCD;
constexpr std::uint8_t double_vertical = 0xBA;
constexpr std::uint8_t tee_right = 0xC7;  // double vertical, single branch right
constexpr std::uint8_t tee_left = 0xB6;   // double vertical, single branch left
constexpr std::uint8_t single_horizontal = 0xC4;

int rectangle_width() { return toolkit.window_state.inner_width + 4; }
int rectangle_height() { return toolkit.window_state.inner_height + 2; }

// Every row of a window: blank, left character, the inner cells, right
// character, blank; all but the inner cells in the frame attribute.
void window_row(int index, std::uint8_t left, std::uint8_t fill, std::uint8_t fill_attribute,
                std::uint8_t right) {
  platform::Machine& m = platform::machine();
  const std::uint8_t frame = toolkit.window_state.frame_attribute;
  m.cell_write(index++, {blank, frame});
  m.cell_write(index++, {left, frame});
  for (int i = 0; i < toolkit.window_state.inner_width; ++i) {
    m.cell_write(index++, {fill, fill_attribute});
  }
  m.cell_write(index++, {right, frame});
  m.cell_write(index, {blank, frame});
}

// Calls f(save area slot, cell index) for each cell of the rectangle that
// fits both the save area and the screen.
template <typename F>
void for_each_window_cell(F f) {
  std::size_t slot = 0;
  for (int row = 0; row < rectangle_height(); ++row) {
    for (int column = 0; column < rectangle_width(); ++column, ++slot) {
      if (slot >= toolkit.window_save_area.size()) return;
      f(slot, toolkit.window_state.origin + row * platform::screen_columns + column);
    }
  }
}

}  // namespace

void window_open(int left, int top, int right, int bottom, std::uint16_t interior_attribute,
                 std::uint16_t frame_attribute) {
  // Arguments outside the screen or too small for a frame never come from
  // the program; they are brought inside so nothing is written elsewhere.
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > platform::screen_columns - 1) right = platform::screen_columns - 1;
  if (bottom > platform::screen_rows - 1) bottom = platform::screen_rows - 1;
  if (right - left < 3) right = left + 3;
  if (bottom - top < 2) bottom = top + 2;

  toolkit.window_state.origin = static_cast<std::uint16_t>(top * platform::screen_columns + left);
  toolkit.window_state.inner_width = static_cast<std::uint8_t>(right - left - 3);
  toolkit.window_state.inner_height = static_cast<std::uint8_t>(bottom - top - 1);
  toolkit.window_state.interior_attribute = static_cast<std::uint8_t>(interior_attribute);
  toolkit.window_state.frame_attribute = static_cast<std::uint8_t>(frame_attribute);

  platform::Machine& m = platform::machine();
  for_each_window_cell(
      [&](std::size_t slot, int index) { toolkit.window_save_area[slot] = m.cell_read(index); });

  const std::uint8_t frame = toolkit.window_state.frame_attribute;
  int index = toolkit.window_state.origin;
  window_row(index, double_top_left, double_horizontal, frame, double_top_right);
  for (int row = 0; row < toolkit.window_state.inner_height; ++row) {
    index += platform::screen_columns;
    window_row(index, double_vertical, blank, toolkit.window_state.interior_attribute,
               double_vertical);
  }
  index += platform::screen_columns;
  window_row(index, double_bottom_left, double_horizontal, frame, double_bottom_right);
}

void window_close() {
  platform::Machine& m = platform::machine();
  for_each_window_cell(
      [&](std::size_t slot, int index) { m.cell_write(index, toolkit.window_save_area[slot]); });
}

void window_separator(int row) {
  window_row(toolkit.window_state.origin + row * platform::screen_columns, tee_right,
             single_horizontal, toolkit.window_state.interior_attribute, tee_left);
}

}  // namespace beeplo
