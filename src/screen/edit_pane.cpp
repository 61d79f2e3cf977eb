#include "screen/edit_pane.h"

#include <algorithm>

#include "interrupt/interrupt_state.h"
#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/toolkit_state.h"

namespace beeplo {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t pound_sign = 0x9C;
constexpr int columns = platform::screen_columns;

EditPane& pane() { return toolkit.edit_pane; }

int row_start(int row) { return pane().origin + row * columns; }

platform::Cell cell_at(int row, int column) {
  return platform::machine().cell_read(row_start(row) + column);
}
void cell_put(int row, int column, platform::Cell cell) {
  platform::machine().cell_write(row_start(row) + column, cell);
}
void blank_put(int row, int column) { cell_put(row, column, {blank, pane().text_attribute}); }

// The cursor cell's attribute, its character kept.
void cursor_attribute_set(std::uint8_t attribute) {
  platform::Machine& m = platform::machine();
  platform::Cell c = m.cell_read(pane().cursor_cell);
  c.attribute = attribute;
  m.cell_write(pane().cursor_cell, c);
}

void pane_cursor_show() {
  EditPane& p = pane();
  p.cursor_cell = static_cast<std::uint16_t>(row_start(p.row) + p.column);
  cursor_attribute_set(p.cursor_attribute);
}

// Rows 1 to last_row move up by one, the top row is lost, the bottom row
// becomes blanks; only with the scroll flag.
void pane_scroll() {
  EditPane& p = pane();
  if (p.scroll_flag == 0) return;
  for (int column = 0; column < p.width; ++column) {
    if (cell_at(0, column).character != blank) {
      ++p.rows_lost;
      break;
    }
  }
  for (int row = 0; row < p.last_row; ++row) {
    for (int column = 0; column < p.width; ++column)
      cell_put(row, column, cell_at(row + 1, column));
  }
  for (int column = 0; column < p.width; ++column) blank_put(p.last_row, column);
}

// One row down; past the bottom row the pane scrolls (or, without the
// scroll flag, the cursor stays on the bottom row).
void line_step() {
  EditPane& p = pane();
  if (p.row + 1 > p.last_row) {
    pane_scroll();
  } else {
    ++p.row;
  }
}

// The word wrap of a full line: the unfinished word after the row's last
// blank (column 0 not looked at) moves to the start of the next row, the
// cursor after it. Whether it moved a word.
bool word_wrap() {
  EditPane& p = pane();
  if (p.last_row == 0) return false;  // no next row to move to
  if (p.row >= p.last_row) {
    if (p.scroll_flag == 0) return false;
    pane_scroll();
    --p.row;
  }
  int c = p.width - 1;
  while (c >= 1 && cell_at(p.row, c).character != blank) --c;
  if (c < 1 || c == p.width - 1) return false;
  const int n = p.width - 1 - c;
  for (int i = 0; i < n; ++i) {
    cell_put(p.row + 1, i, cell_at(p.row, c + 1 + i));
    blank_put(p.row, c + 1 + i);
  }
  ++p.row;
  p.column = static_cast<std::uint8_t>(n);
  return true;
}

void line_end() {
  EditPane& p = pane();
  if (p.wrap_flag != 0 && word_wrap()) return;
  p.column = 0;
  line_step();
}

void column_forward() {
  EditPane& p = pane();
  ++p.column;
  if (p.column >= p.width) line_end();
}

// Backspace: the character left of the cursor goes (under it in column 0),
// the rest of the row moves left by one; lines are never joined.
void delete_left() {
  EditPane& p = pane();
  if (p.column > 0) --p.column;
  for (int column = p.column; column <= p.width - 2; ++column) {
    cell_put(p.row, column, cell_at(p.row, column + 1));
  }
  blank_put(p.row, p.width - 1);
}

// Insert: the cursor's cell and those right of it move right by one, the
// last column's character is lost, the cursor's cell becomes a blank.
void blank_insert() {
  const EditPane& p = pane();
  for (int column = p.width - 2; column >= p.column; --column) {
    cell_put(p.row, column + 1, cell_at(p.row, column));
  }
  blank_put(p.row, p.column);
}

void line_clear() {
  EditPane& p = pane();
  p.column = 0;
  for (int column = 0; column < p.width; ++column) blank_put(p.row, column);
}

bool is_typed_character(std::uint8_t k) { return k == pound_sign || (k >= 0x20 && k <= 0x80); }

}  // namespace

void edit_open(int left, int top, int right, int bottom, std::uint16_t text_attribute,
               std::uint16_t cursor_attribute, std::uint16_t mode) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, columns - 1);
  bottom = std::min(bottom, platform::screen_rows - 1);
  const bool empty = right < left || bottom < top;

  const platform::InterruptsDisabled disabled;
  EditPane& p = pane();
  p.origin = static_cast<std::uint16_t>(empty ? 0 : top * columns + left);
  p.width = static_cast<std::uint8_t>(empty ? 0 : right - left + 1);
  p.last_row = static_cast<std::uint8_t>(empty ? 0 : bottom - top);
  p.text_attribute = static_cast<std::uint8_t>(text_attribute);
  p.cursor_attribute = static_cast<std::uint8_t>(cursor_attribute);
  const bool page_editor = mode == edit_mode_page_editor;
  p.wrap_flag = page_editor ? 0 : 1;
  p.updown_flag = page_editor ? 1 : 0;
  p.scroll_flag = page_editor ? 0 : 1;
  p.column = 0;
  p.row = 0;
  p.rows_lost = 0;
  p.cursor_cell = p.origin;
  if (!empty) {
    for (int row = 0; row <= p.last_row; ++row) {
      for (int column = 0; column < p.width; ++column) blank_put(row, column);
    }
    cursor_attribute_set(p.cursor_attribute);
  }
  interrupts.last_key = 0;
  interrupts.last_function_key = 0;
  interrupts.edit_capture = 1;
}

void edit_close() {
  // Under the lock, so that a key the handler is working on is done before
  // the caller goes on to read the pane.
  const platform::InterruptsDisabled disabled;
  interrupts.edit_capture = 0;
}

bool edit_pane_blank() {
  const platform::InterruptsDisabled disabled;
  const EditPane& p = pane();
  for (int row = 0; row <= p.last_row && p.width > 0; ++row) {
    for (int column = 0; column < p.width; ++column) {
      if (cell_at(row, column).character != blank) return false;
    }
  }
  return true;
}

void edit_pane_key(std::uint8_t k) {
  EditPane& p = pane();
  if (p.width == 0) return;
  cursor_attribute_set(p.text_attribute);
  switch (k) {
    case key_escape:
      return;  // the cursor stays hidden until the next key
    case key_backspace:
      delete_left();
      break;
    case key_insert:
      blank_insert();
      break;
    case key_delete:
      line_clear();
      break;
    case key_left:
      if (p.column > 0) --p.column;
      break;
    case key_right:
      column_forward();
      break;
    case key_enter:
      line_end();
      break;
    case key_up:
      if (p.updown_flag != 0 && p.row > 0) --p.row;
      break;
    case key_down:
      if (p.updown_flag != 0) line_step();
      break;
    default:
      if (is_typed_character(k)) {
        cell_put(p.row, p.column, {k, p.text_attribute});
        column_forward();
      }
      break;
  }
  pane_cursor_show();
}

void screen_read_block(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, columns - 1);
  bottom = std::min(bottom, platform::screen_rows - 1);
  const platform::Machine& m = platform::machine();
  const std::size_t last = buffer.size() - 1;  // room kept for the NUL
  std::size_t at = 0;
  for (int row = top; row <= bottom && at < last; ++row) {
    for (int column = left; column <= right && at < last; ++column) {
      buffer[at++] = m.cell_read(row * columns + column).character;
    }
    if (row < bottom && at < last) buffer[at++] = 0x0D;
  }
  buffer[at] = 0;
}

}  // namespace beeplo
