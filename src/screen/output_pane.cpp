/*
 * Writes characters one by one into a rectangle of screen cells, with line breaks, scrolling and
 * an optional cursor mark. pane_open fills the shared record in toolkit; pane_put then clears the
 * cursor cell, writes there and advances the column, and a full line or a carriage return goes
 * through line_end. Row and column are the working position: cursor_place derives cursor_cell from
 * them at the end of the step. As no text is stored, word_wrap and pane_scroll read it back from
 * the screen.
 */
#include "screen/output_pane.h"

#include <algorithm>

#include "platform/machine.h"
#include "screen/toolkit_state.h"

namespace beeplo {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr int columns = platform::screen_columns;

OutputPane& pane() { return toolkit.output_pane; }

int row_start(int row) { return pane().origin + row * columns; }

void blank_write(int index) { platform::machine().cell_write(index, {blank, pane().attribute}); }

void cursor_place() {
  OutputPane& p = pane();
  p.cursor_cell = static_cast<std::uint16_t>(row_start(p.row) + p.column);
  if (p.cursor_flag != 0) {
    platform::machine().cell_write(p.cursor_cell, {pane_cursor_mark, p.attribute});
  }
}

// Rows 1 to last_row move up by one, the top row's text is lost and the
// bottom row becomes blanks; only the pane's columns are touched.
void pane_scroll() {
  platform::Machine& m = platform::machine();
  const OutputPane& p = pane();
  // Going from the top down, each row is read before it is overwritten.
  for (int row = 0; row < p.last_row; ++row) {
    for (int column = 0; column < p.width; ++column) {
      m.cell_write(row_start(row) + column, m.cell_read(row_start(row + 1) + column));
    }
  }
  for (int column = 0; column < p.width; ++column) blank_write(row_start(p.last_row) + column);
}

// The word wrap at a full line: whether it moved a word to the next row.
bool word_wrap() {
  platform::Machine& m = platform::machine();
  OutputPane& p = pane();
  if (p.last_row == 0) return false;  // a pane of one row: no next row to move to
  // On the bottom row the full line is scrolled up first to free a row for the word. If no word
  // moves after all, line_end finds that free row and does not scroll again.
  if (p.row >= p.last_row) {
    pane_scroll();
    --p.row;
  }
  const int start = row_start(p.row);
  int c = p.width - 1;
  while (c >= 1 && m.cell_read(start + c).character != blank) --c;
  // A blank in the last column means there is no unfinished word, as after a carriage return on a
  // partly filled line. With no blank past column 0 the line breaks at the edge.
  if (c < 1 || c == p.width - 1) return false;
  // In a pane 10 wide with its last blank in column 6, n is 3: columns 7 to 9 move down and the
  // cursor goes to column 3.
  const int n = p.width - 1 - c;
  const int next = row_start(p.row + 1);
  for (int i = 0; i < n; ++i) {
    m.cell_write(next + i, m.cell_read(start + c + 1 + i));
    blank_write(start + c + 1 + i);
  }
  ++p.row;
  p.column = static_cast<std::uint8_t>(n);
  return true;
}

void line_end() {
  OutputPane& p = pane();
  if (p.wrap_flag != 0 && word_wrap()) return;
  p.column = 0;
  if (p.row + 1 > p.last_row) {
    pane_scroll();
  } else {
    ++p.row;
  }
}

}  // namespace

void pane_open(int left, int top, int right, int bottom, std::uint16_t attribute,
               std::uint16_t cursor_flag, std::uint16_t wrap_flag) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, columns - 1);
  bottom = std::min(bottom, platform::screen_rows - 1);
  // An empty pane gets width 0, which is what pane_put tests before it writes.
  const bool empty = right < left || bottom < top;

  platform::Machine& m = platform::machine();
  const platform::InterruptsDisabled disabled;
  OutputPane& p = pane();
  p.origin = static_cast<std::uint16_t>(empty ? 0 : top * columns + left);
  p.width = static_cast<std::uint8_t>(empty ? 0 : right - left + 1);
  p.last_row = static_cast<std::uint8_t>(empty ? 0 : bottom - top);
  p.attribute = static_cast<std::uint8_t>(attribute);
  p.cursor_flag = static_cast<std::uint8_t>(cursor_flag);
  p.wrap_flag = static_cast<std::uint8_t>(wrap_flag);
  p.column = 0;
  p.row = 0;
  p.cursor_cell = p.origin;
  if (empty) return;
  for (int row = 0; row <= p.last_row; ++row) {
    for (int column = 0; column < p.width; ++column) blank_write(row_start(row) + column);
  }
  if (p.cursor_flag != 0) m.cell_write(p.cursor_cell, {pane_cursor_mark, p.attribute});
}

void pane_put(std::uint16_t character) {
  OutputPane& p = pane();
  if (p.width == 0) return;
  const auto ch = static_cast<std::uint8_t>(character);
  // The mark has to go before line_end runs, or word_wrap would read it as part of a word.
  blank_write(p.cursor_cell);
  if (ch == carriage_return) {
    line_end();
  } else if (ch < 0x20 || ch > 0x7E) {
    return;
  } else {
    platform::machine().cell_write(p.cursor_cell, {ch, p.attribute});
    ++p.column;
    if (p.column >= p.width) line_end();
  }
  cursor_place();
}

}  // namespace beeplo
