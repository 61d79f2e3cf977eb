/*
 * Feeds keys to the edit pane and compares the cells it leaves on the simulated screen. A test
 * opens the pane in one of its two modes, sends keys straight to edit_pane_key() or through the
 * keyboard handler, and reads the result with view(), which also checks that nothing outside the
 * pane was touched. The typing pad wraps words and scrolls; the page editor moves freely and does
 * neither. The last test covers copying a block of the screen into a buffer.
 */
#include "screen/edit_pane.h"

#include <array>
#include <string>
#include <vector>

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "screen/keyboard.h"
#include "screen/toolkit_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using testing::ms;

// The three attributes must differ, as view() tells the pane's text, the cursor and the
// surroundings apart by them.
constexpr std::uint8_t text_attribute = 0x07;
constexpr std::uint8_t cursor_attribute = 0x70;
constexpr std::uint8_t outside_attribute = 0x1E;
constexpr std::uint8_t key_f1_code = 0xBB;
constexpr std::uint8_t key_tab = 0x09;
constexpr std::uint8_t key_home = 0xC7;

// What a pane shows: its rows' characters and the cell that carries the
// cursor attribute (-1, -1 when none does).
struct View {
  std::vector<std::string> rows;
  // Counted from the pane's top left corner, not the screen's.
  int cursor_row = -1;
  int cursor_column = -1;
  bool operator==(const View&) const = default;
};

// Lets a failed comparison print the pane. The bars show where a row ends, as blanks at its end
// count.
std::ostream& operator<<(std::ostream& out, const View& v) {
  for (const std::string& row : v.rows) out << "|" << row << "|\n";
  return out << "cursor " << v.cursor_row << "," << v.cursor_column;
}

// The pane tests draw on a screen filled with '.' in another attribute, so
// that a write outside the pane shows.
class EditPaneTest : public testing::ProgramTest {
 protected:
  EditPaneTest() {
    for (int i = 0; i < platform::screen_cell_count; ++i) {
      sim.cell_write(i, {'.', outside_attribute});
    }
  }

  // A pane of 10 columns and 3 rows at columns 5 to 14, rows 2 to 4.
  void open(std::uint16_t mode) {
    edit_open(left_, top_, right_, bottom_, text_attribute, cursor_attribute, mode);
  }
  // Stores the box before opening, because view() reads the same four members to know where the
  // pane is.
  void open_at(int left, int top, int right, int bottom, std::uint16_t mode) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    open(mode);
  }

  // Each key as the keyboard handler hands it over: under the interrupt lock.
  void keys(const std::vector<std::uint8_t>& codes) {
    for (const std::uint8_t k : codes) {
      // Taken anew for each key, so the lock is released between two keys.
      const platform::InterruptsDisabled disabled;
      edit_pane_key(k);
    }
  }
  void type(const std::string& text) {
    for (const char c : text) keys({static_cast<std::uint8_t>(c == '\r' ? key_enter : c)});
  }

  // Reads the pane back from the screen. The cursor is found by its attribute, and its cell's
  // character goes into the row like the others. A second cursor cell, a foreign attribute inside
  // the pane or a changed cell outside it fails the test right here.
  View view() const {
    View v;
    for (int row = top_; row <= bottom_; ++row) {
      std::string text;
      for (int column = left_; column <= right_; ++column) {
        const platform::Cell c = sim.cell(row, column);
        if (c.attribute == cursor_attribute) {
          EXPECT_EQ(v.cursor_row, -1) << "a second cursor cell at " << row << "," << column;
          v.cursor_row = row - top_;
          v.cursor_column = column - left_;
        } else {
          EXPECT_EQ(c.attribute, text_attribute) << row << "," << column;
        }
        text += static_cast<char>(c.character);
      }
      v.rows.push_back(text);
    }
    int touched = 0;
    for (int row = 0; row < platform::screen_rows; ++row) {
      for (int column = 0; column < platform::screen_columns; ++column) {
        // Skips the pane itself; each cell left must still be the '.' that the constructor wrote.
        if (row >= top_ && row <= bottom_ && column >= left_ && column <= right_) continue;
        if (sim.cell(row, column) != platform::Cell{'.', outside_attribute}) ++touched;
      }
    }
    EXPECT_EQ(touched, 0) << "cells outside the pane";
    return v;
  }

  // All four bounds belong to the pane: 14 - 5 + 1 = 10 columns and 4 - 2 + 1 = 3 rows.
  int left_ = 5;
  int top_ = 2;
  int right_ = 14;
  int bottom_ = 4;
};

// One run of keys on a newly opened pane, and the view it must leave.
struct Case {
  const char* what;
  std::vector<std::uint8_t> keys;
  View expected;
};

// Keys as a list: text with '\r' for Enter, then extended keys.
std::vector<std::uint8_t> text(const std::string& s) {
  std::vector<std::uint8_t> codes;
  for (const char c : s) codes.push_back(static_cast<std::uint8_t>(c == '\r' ? key_enter : c));
  return codes;
}
// Joins two key lists, so a case can be written as text followed by special keys. The first list
// is taken by value and extended.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                    const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<std::uint8_t> times(int n, std::uint8_t k) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(n), k);
}

// As wide as the default pane; a pane of another width needs its own blank row.
const std::string blank_row(10, ' ');

TEST_F(EditPaneTest, OpenClearsThePaneInEitherModeAndGivesItTheKeyboard) {
  for (const std::uint16_t mode : {edit_mode_typing_pad, edit_mode_page_editor}) {
    SCOPED_TRACE(mode);
    // Set to values other than those expected, so that the checks show it was edit_open() that
    // changed them.
    interrupts.last_key = 'x';
    interrupts.last_function_key = 3;
    interrupts.edit_capture = 0;
    open(mode);
    // Leaves text and a moved cursor behind, so the second open has something to clear.
    type("abc\rdef");
    open(mode);
    EXPECT_EQ(view(), (View{{blank_row, blank_row, blank_row}, 0, 0}));
    EXPECT_EQ(interrupts.last_key, 0);
    EXPECT_EQ(interrupts.last_function_key, 0);
    EXPECT_EQ(interrupts.edit_capture, 1);
    // The origin is a cell index on the 80-column screen, here 165, while last_row counts from the
    // pane's top: 4 - 2 = 2.
    EXPECT_EQ(toolkit.edit_pane.origin, 2 * 80 + 5);
    EXPECT_EQ(toolkit.edit_pane.width, 10);
    EXPECT_EQ(toolkit.edit_pane.last_row, 2);
    // The two modes are opposites: the typing pad wraps and scrolls but ignores Up and Down, and
    // the page editor does the reverse.
    EXPECT_EQ(toolkit.edit_pane.wrap_flag, mode == 0 ? 1 : 0);
    EXPECT_EQ(toolkit.edit_pane.updown_flag, mode == 0 ? 0 : 1);
    EXPECT_EQ(toolkit.edit_pane.scroll_flag, mode == 0 ? 1 : 0);
  }
  // Closing gives the keyboard back and draws nothing.
  edit_close();
  EXPECT_EQ(interrupts.edit_capture, 0);
  EXPECT_EQ(view(), (View{{blank_row, blank_row, blank_row}, 0, 0})) << "the cells stay";
}

TEST_F(EditPaneTest, TypingPadWrapsWordsAndScrolls) {
  // The row breaks when its last column is filled, not at the next letter. With "abc defghij" the
  // i fills column 9, defghi moves down and leaves the cursor in column 6, and the j follows it to
  // column 7. On the bottom row the pane scrolls first: "cd efghijk" goes up a row, efghijk moves
  // to the new bottom row, and the l ends in column 7 with the cursor in column 8.
  const Case cases[] = {
      {"letters run on, the cursor after the last",
       text("abc"),
       {{"abc       ", blank_row, blank_row}, 0, 3}},
      {"a full row without a blank breaks at the edge: the 11th letter starts the next row",
       text("abcdefghijk"),
       {{"abcdefghij", "k         ", blank_row}, 1, 1}},
      {"a word typed across the edge moves to the next row, the cursor after it",
       text("abc defghij"),
       {{"abc       ", "defghij   ", blank_row}, 1, 7}},
      {"a blank in the last column moves nothing",
       text("abcdefghi x"),
       {{"abcdefghi ", "x         ", blank_row}, 1, 1}},
      {"a blank only in column 0 breaks at the edge",
       text(" bcdefghij"),
       {{" bcdefghij", blank_row, blank_row}, 1, 0}},
      {"Enter on the bottom row scrolls",
       text("a\rb\rc\r"),
       {{"b         ", "c         ", blank_row}, 2, 0}},
      {"a full bottom row scrolls first, then breaks at the edge",
       text("a\rb\rcdefghijkl"),
       {{"b         ", "cdefghijkl", blank_row}, 2, 0}},
      {"a word moved from the bottom row lands in the new bottom row",
       text("a\rb\rcd efghijkl"),
       {{"b         ", "cd        ", "efghijkl  "}, 2, 8}},
      {"Up and Down change nothing",
       text("a\rbc") + std::vector<std::uint8_t>{key_up, key_up, key_down, key_down},
       {{"a         ", "bc        ", blank_row}, 1, 2}},
      {"Enter with the last column blank starts the next row",
       text("ab") + std::vector<std::uint8_t>{key_left, key_enter},
       {{"ab        ", blank_row, blank_row}, 1, 0}},
      {"Enter in a full row moves its last word down, the cursor after it",
       text("ab cd efg") + times(9, key_left) + std::vector<std::uint8_t>{key_insert, key_enter},
       {{" ab cd    ", "efg       ", blank_row}, 1, 3}},
      {"Right in the last column of a full row does the same",
       text("ab cd efg") + times(9, key_left) + std::vector<std::uint8_t>{key_insert} +
           times(10, key_right),
       {{" ab cd    ", "efg       ", blank_row}, 1, 3}},
      {"Left stops in column 0",
       text("ab") + times(3, key_left),
       {{"ab        ", blank_row, blank_row}, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opening again clears the pane, so no case sees the text of the one before.
    open(edit_mode_typing_pad);
    keys(c.keys);
    EXPECT_EQ(view(), c.expected);
  }
}

TEST_F(EditPaneTest, PageEditorMovesFreelyAndNeverScrolls) {
  // Two Downs go from row 0 to row 2, the last one.
  const std::vector<std::uint8_t> to_bottom = {key_down, key_down};
  // Without scrolling, the bottom row is written over: after the ten letters a to j the cursor is
  // back in column 0, so x and y replace a and b and leave it in column 2.
  const Case cases[] = {
      {"no word wrap: a full row breaks at the edge",
       text("abc defghij"),
       {{"abc defghi", "j         ", blank_row}, 1, 1}},
      {"typing past the bottom row's last column goes back to its column 0",
       to_bottom + text("abcdefghij"),
       {{blank_row, blank_row, "abcdefghij"}, 2, 0}},
      {"and further typing overwrites the bottom row",
       to_bottom + text("abcdefghijxy"),
       {{blank_row, blank_row, "xycdefghij"}, 2, 2}},
      {"Enter on the bottom row only goes back to column 0",
       to_bottom + text("ab\r"),
       {{blank_row, blank_row, "ab        "}, 2, 0}},
      {"Down on the bottom row does nothing",
       to_bottom + text("ab") + std::vector<std::uint8_t>{key_down},
       {{blank_row, blank_row, "ab        "}, 2, 2}},
      {"Up in row 0 and Left in column 0 stay",
       std::vector<std::uint8_t>{key_up, key_left},
       {{blank_row, blank_row, blank_row}, 0, 0}},
      {"Up and Down move the row and keep the column",
       text("abc") + std::vector<std::uint8_t>{key_down, key_down, key_up},
       {{"abc       ", blank_row, blank_row}, 1, 3}},
      {"Right past the last column goes to the next row",
       times(10, key_right),
       {{blank_row, blank_row, blank_row}, 1, 0}},
      {"Enter goes to the start of the next row; text right of the cursor stays",
       text("abcd") + std::vector<std::uint8_t>{key_left, key_left, key_enter},
       {{"abcd      ", blank_row, blank_row}, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(edit_mode_page_editor);
    keys(c.keys);
    EXPECT_EQ(view(), c.expected);
  }
}

TEST_F(EditPaneTest, BackspaceInsertAndDeleteAtTheEdges) {
  // The page editor puts the cursor anywhere in a full first row.
  const std::vector<std::uint8_t> full_row = text("abcdefghij") + std::vector<std::uint8_t>{key_up};
  // Five Rights put the cursor on the f; Backspace removes the e in column 4 and the rest closes
  // up, with a blank coming in at the right. Delete works on a whole row instead: it blanks the
  // row, and the rows below don't move up.
  const Case cases[] = {
      {"Backspace in column 5 removes column 4 and pulls the rest left",
       full_row + times(5, key_right) + std::vector<std::uint8_t>{key_backspace},
       {{"abcdfghij ", blank_row, blank_row}, 0, 4}},
      {"Backspace in column 0 removes the character under the cursor",
       full_row + std::vector<std::uint8_t>{key_backspace},
       {{"bcdefghij ", blank_row, blank_row}, 0, 0}},
      {"Backspace in the last column removes the one left of it",
       full_row + times(9, key_right) + std::vector<std::uint8_t>{key_backspace},
       {{"abcdefghj ", blank_row, blank_row}, 0, 8}},
      {"Backspace in column 0 of the second row never joins it to the first",
       text("ab\rcd") + times(2, key_left) + std::vector<std::uint8_t>{key_backspace},
       {{"ab        ", "d         ", blank_row}, 1, 0}},
      {"Insert in column 3 shifts the rest right and drops the last column's character",
       full_row + times(3, key_right) + std::vector<std::uint8_t>{key_insert},
       {{"abc defghi", blank_row, blank_row}, 0, 3}},
      {"Insert in column 0",
       full_row + std::vector<std::uint8_t>{key_insert},
       {{" abcdefghi", blank_row, blank_row}, 0, 0}},
      {"Insert in the last column blanks only that cell",
       full_row + times(9, key_right) + std::vector<std::uint8_t>{key_insert},
       {{"abcdefghi ", blank_row, blank_row}, 0, 9}},
      {"Delete in the middle of a row clears it alone, the cursor to its column 0",
       text("one\rtwo\rsix") + std::vector<std::uint8_t>{key_up, key_left, key_delete},
       {{"one       ", blank_row, "six       "}, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(edit_mode_page_editor);
    keys(c.keys);
    EXPECT_EQ(view(), c.expected);
  }
}

TEST_F(EditPaneTest, EscapeHidesTheCursorUntilTheNextKey) {
  open(edit_mode_typing_pad);
  type("ab");
  keys({key_escape});
  EXPECT_EQ(view(), (View{{"ab        ", blank_row, blank_row}, -1, -1}));
  // Escape hides the cursor and doesn't toggle it: a second one changes nothing.
  keys({key_escape});
  EXPECT_EQ(view(), (View{{"ab        ", blank_row, blank_row}, -1, -1}));
  keys({0});
  EXPECT_EQ(view(), (View{{"ab        ", blank_row, blank_row}, 0, 2})) << "a key of 0 shows it";
  // The position is kept while the cursor is hidden. Left goes from column 2 to column 1, Escape
  // hides the cursor there, and the x replaces the b and shows it again in column 2.
  keys({key_left, key_escape, 'x'});
  EXPECT_EQ(view(), (View{{"ax        ", blank_row, blank_row}, 0, 2}));
}

TEST_F(EditPaneTest, WhatIsWrittenAndWhatIsNot) {
  open(edit_mode_typing_pad);
  type("a");
  const View before = view();
  // None of these may write a character or move the cursor, which is why the whole view is
  // compared.
  keys({0, key_f1_code, key_f1_code + 9, key_tab, key_home, 0x1F, 0x81, 0x9B, 0xFF});
  EXPECT_EQ(view(), before) << "no key, F-keys, Tab, other extended keys, controls";
  // Five characters follow the a in column 0, so the cursor ends in column 6.
  keys({0x9C, 0x7F, 0x80, 0x20, '~'});
  EXPECT_EQ(view(), (View{{"a\x9C\x7F\x80 ~    ", blank_row, blank_row}, 0, 6}))
      << "the pound sign, 0x7F and 0x80 are characters";
}

// The program's typing pad: the lower part of the send practice screen,
// with the keys coming through the keyboard handler.
TEST_F(EditPaneTest, KeysTypedInCaptureModeReachThePaneThroughTheHandler) {
  // The fixture doesn't install the handler, so this test does so itself and removes it at the
  // end. The checks between are EXPECTs, which go on after a failure, so the removal is reached.
  hooks_install(keyboard_handler);
  open_at(0, 14, 79, 24, edit_mode_typing_pad);
  std::string line(80, 'x');
  sim.type_text_at(ms(10), line + "y", ms(20));
  // The last of the 81 keys comes at 10 + 80 x 20 = 1610 ms; the wait ends one interval after it.
  sim.wait_until(ms(10) + 81 * ms(20));
  View v = view();
  EXPECT_EQ(v.rows[0], line);
  EXPECT_EQ(v.rows[1], "y" + std::string(79, ' ')) << "the 81st character starts the next row";
  EXPECT_EQ(v.cursor_row, 1);
  EXPECT_EQ(v.cursor_column, 1);
  EXPECT_EQ(key_poll(), 'y') << "the readers see the last key in the slot";

  // On the bottom row the 81st character first scrolls the pane.
  sim.type_text_at(sim.now() + ms(10), "\r\r\r\r\r\r\r\r\r" + line + "z", ms(20));
  // The text has 9 + 80 + 1 = 90 keys, so 100 intervals are enough for all of them.
  sim.wait_until(sim.now() + 100 * ms(20));
  v = view();
  // Nine Enters take the cursor from row 1 to row 10, the bottom. The 80th x fills that row and
  // scrolls the pane once, so the y goes from row 1 to row 0 and the x's to row 9, and the z
  // starts the new bottom row.
  EXPECT_EQ(v.rows[0], "y" + std::string(79, ' ')) << "the first row scrolled away";
  EXPECT_EQ(v.rows[8], std::string(80, ' '));
  EXPECT_EQ(v.rows[9], line);
  EXPECT_EQ(v.rows[10], "z" + std::string(79, ' '));
  EXPECT_EQ(v.cursor_row, 10);
  EXPECT_EQ(v.cursor_column, 1);

  edit_close();
  sim.type_at(sim.now() + ms(10), 'q');
  sim.wait_until(sim.now() + ms(20));
  // The view from before the close must still hold, cursor cell included, since the q goes to the
  // key slot alone.
  EXPECT_EQ(view(), v) << "closed, the pane gets no key";
  EXPECT_EQ(key_poll(), 'q') << "it waits for the console";
  hooks_remove();
}

TEST_F(EditPaneTest, ReadBlockCopiesTheCharactersRowByRow) {
  for (int row = 0; row < platform::screen_rows; ++row) {
    for (int column = 0; column < platform::screen_columns; ++column) {
      // Each row has its own letter, and the attribute holds the column, so an attribute copied by
      // mistake or a wrong row would show.
      sim.cell_write(row * 80 + column,
                     {static_cast<std::uint8_t>('A' + row), static_cast<std::uint8_t>(column)});
    }
  }
  // The text entry's page: 23 rows of 80 columns.
  std::array<std::uint8_t, 4002> buffer{};
  // A filler that the copy doesn't produce here, so the first byte after the result shows whether
  // too much was written.
  buffer.fill(0xEE);
  screen_read_block(0, 2, 79, 24, buffer);
  for (int row = 0; row < 23; ++row) {
    SCOPED_TRACE(row);
    // A row takes 81 bytes: its 80 characters and one more, a carriage return after each row but
    // the last, which gets the closing NUL.
    const std::size_t start = static_cast<std::size_t>(row) * 81;
    EXPECT_EQ(std::string(buffer.begin() + start, buffer.begin() + start + 80),
              std::string(80, static_cast<char>('C' + row)));
    EXPECT_EQ(buffer[start + 80], row < 22 ? 0x0D : 0x00);
  }
  EXPECT_EQ(buffer[23 * 81], 0xEE) << "23 x 81 bytes, no more";

  buffer.fill(0xEE);
  screen_read_block(3, 0, 5, 1, buffer);
  // 3 characters, CR, 3 characters and NUL make 8 bytes. The length is given to the string because
  // its text contains the NUL.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 8), std::string("AAA\rBBB\0", 8));
  EXPECT_EQ(buffer[8], 0xEE);

  std::array<std::uint8_t, 6> small{};
  small.fill(0xEE);
  // Of those 8 bytes only 6 have room: five characters of the text, and the last byte is kept for
  // the NUL.
  screen_read_block(3, 0, 5, 1, small);
  EXPECT_EQ(std::string(small.begin(), small.end()), std::string("AAA\rB\0", 6))
      << "a buffer too small gets what fits and the NUL";
}

}  // namespace
}  // namespace beeplo
