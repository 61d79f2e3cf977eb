/*
 * Opens panes on a simulated screen, puts text into them one character at a time and compares the
 * resulting cells with the expected wrapping, scrolling and cursor mark. The screen is filled
 * beforehand with a pattern no pane writes, so one helper reads the inside of the rectangle while
 * another counts changed cells outside it. The pane's position and cursor live in the shared
 * toolkit.output_pane and carry over from one put to the next until pane_open sets them again. The
 * last test swaps in a machine that also records the interrupt lock at each write.
 */
#include "screen/output_pane.h"

#include <string>
#include <vector>

#include "screen/screen.h"
#include "screen/toolkit_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

constexpr std::uint8_t pane_attribute = 0x07;
constexpr std::uint8_t outside_attribute = 0x1E;
constexpr char mark = '_';  // the cursor mark in a snapshot

// The pane tests draw on a screen filled with '.' in another attribute, so
// that a write outside the pane shows.
class OutputPaneTest : public testing::ProgramTest {
 protected:
  OutputPaneTest() {
    for (int i = 0; i < platform::screen_cell_count; ++i) {
      sim.cell_write(i, {'.', outside_attribute});
    }
  }
  void put(const std::string& text) {
    // The cast keeps bytes such as 0xDC at 220; where char is signed they would otherwise be
    // negative.
    for (const char c : text) pane_put(static_cast<std::uint8_t>(c));
  }
  // Rows of the screen from `top`, columns left to right inclusive, the
  // cursor mark as '_'; every cell inside the pane must be in the pane's
  // attribute and every cell outside must be untouched.
  std::vector<std::string> snapshot(int left, int top, int right, int bottom) const {
    std::vector<std::string> rows;
    for (int row = top; row <= bottom; ++row) {
      std::string text;
      for (int column = left; column <= right; ++column) {
        const platform::Cell c = sim.cell(row, column);
        EXPECT_EQ(c.attribute, pane_attribute) << row << "," << column;
        // Text put by a test must not contain '_' itself, since a snapshot could not tell it from
        // the mark.
        text += c.character == pane_cursor_mark ? mark : static_cast<char>(c.character);
      }
      rows.push_back(text);
    }
    return rows;
  }
  int cells_outside_touched(int left, int top, int right, int bottom) const {
    int touched = 0;
    for (int row = 0; row < platform::screen_rows; ++row) {
      for (int column = 0; column < platform::screen_columns; ++column) {
        if (row >= top && row <= bottom && column >= left && column <= right) continue;
        // The whole cell is compared, so a write that changes just the attribute counts as well.
        if (sim.cell(row, column) != platform::Cell{'.', outside_attribute}) ++touched;
      }
    }
    return touched;
  }
};

// A pane of 10 columns and 3 rows at columns 5 to 14, rows 2 to 4.
class SmallPaneTest : public OutputPaneTest {
 protected:
  SmallPaneTest() { open(); }
  void open(std::uint16_t cursor_flag = 1, std::uint16_t wrap_flag = 1) {
    pane_open(5, 2, 14, 4, pane_attribute, cursor_flag, wrap_flag);
  }
  std::vector<std::string> pane() const {
    // Each snapshot of the small pane also checks its surroundings, so the table cases below need
    // no separate test for stray writes.
    EXPECT_EQ(cells_outside_touched(5, 2, 14, 4), 0);
    return snapshot(5, 2, 14, 4);
  }
  using Snapshot = std::vector<std::string>;
};

TEST_F(SmallPaneTest, OpenClearsTheRectangleAndPutsTheMarkTopLeft) {
  EXPECT_EQ(pane(), (Snapshot{"_         ", "          ", "          "}));
  // The origin is a cell index into the 80-column screen, here 165, while last_row counts from the
  // pane's own top: rows 0 to 2.
  EXPECT_EQ(toolkit.output_pane.origin, 2 * 80 + 5);
  EXPECT_EQ(toolkit.output_pane.width, 10);
  EXPECT_EQ(toolkit.output_pane.last_row, 2);
  put("ab cd\rxyz");
  open();
  EXPECT_EQ(pane(), (Snapshot{"_         ", "          ", "          "}))
      << "a second open over text starts over";
  // The q lands top left, so the second open reset the cursor as well as the cells.
  put("q");
  EXPECT_EQ(pane(), (Snapshot{"q_        ", "          ", "          "}));
}

TEST_F(SmallPaneTest, WrapAndLineEnds) {
  struct Case {
    const char* what;
    std::string text;
    Snapshot expected;
  };
  // A line breaks as soon as its tenth cell is filled, not when an eleventh character arrives. In
  // "abc defghij" the i fills column 9, the last blank is in column 3, so "defghi" moves down and
  // j follows it. The literal ending in \x7f is split before the c because c is a hex digit and
  // would be read as part of the escape.
  const Case cases[] = {
      {"letters run on, the mark after the last",
       "abc",
       {"abc_      ", "          ", "          "}},
      {"a full line without a blank breaks at the edge",
       "abcdefghij",
       {"abcdefghij", "_         ", "          "}},
      {"the unfinished word moves on, its blank stays",
       "abc defghij",
       {"abc       ", "defghij_  ", "          "}},
      {"a blank in the last column moves nothing",
       "abcdefghi x",
       {"abcdefghi ", "x_        ", "          "}},
      {"a blank only in column 0 breaks at the edge",
       " bcdefghij",
       {" bcdefghij", "_         ", "          "}},
      {"CR starts a new line; in column 0 it leaves an empty line",
       "ab\r\rcd",
       {"ab        ", "          ", "cd_       "}},
      {"LF, TAB and DEL only take the mark away",
       "ab\n\t\x7f",
       {"ab        ", "          ", "          "}},
      {"and the next character goes where the cursor was",
       "ab\n\x7f"
       "c",
       {"abc_      ", "          ", "          "}},
      {"characters above 0x7E are ignored too",
       "ab\xDC\xFF",
       {"ab        ", "          ", "          "}},
      {"the bottom line scrolls at a CR", "a\rb\rc\rd", {"b         ", "c         ", "d_        "}},
      {"and at a break at the edge",
       "a\rb\rcdefghijkl",
       {"b         ", "cdefghijkl", "_         "}},
      {"a word moved from the bottom row lands in the new bottom row",
       "a\rb\rcd efghijkl",
       {"b         ", "cd        ", "efghijkl_ "}},
      {"the word moved takes the last column's letter with it",
       "abcdefgh jk",
       {"abcdefgh  ", "jk_       ", "          "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopening gives each case an empty pane and a cursor at the top left, whatever the case
    // before left behind.
    open();
    put(c.text);
    EXPECT_EQ(pane(), c.expected);
  }
}

TEST_F(SmallPaneTest, WithoutWrapEveryFullLineBreaksAtTheEdge) {
  open(1, 0);
  put("abc defghij");
  EXPECT_EQ(pane(), (Snapshot{"abc defghi", "j_        ", "          "}));
  // The cursor stands after the j in the middle row. The first CR reaches the bottom row, the
  // second scrolls, and the tenth digit scrolls once more, which takes the j off the top.
  put("\r\r12345678901");
  EXPECT_EQ(pane(), (Snapshot{"          ", "1234567890", "1_        "}));
}

TEST_F(SmallPaneTest, WithoutTheCursorFlagNoCellShowsTheMark) {
  open(0, 1);
  EXPECT_EQ(pane(), (Snapshot{"          ", "          ", "          "}));
  // The LF is ignored, so c and d join "ab". The i then fills the row, "efghi" moves down and j
  // follows.
  put("ab\ncd efghij");
  EXPECT_EQ(pane(), (Snapshot{"abcd      ", "efghij    ", "          "}));
  // The cursor is still tracked without a mark: screen row 3, pane column 5, six letters in, which
  // is cell 251.
  EXPECT_EQ(toolkit.output_pane.cursor_cell, 3 * 80 + 5 + 6);
}

TEST_F(OutputPaneTest, EightyColumnPaneOfTheReceivePractice) {
  pane_open(0, 2, 79, 24, pane_attribute, 1, 1);
  const std::string letters(80, 'x');
  put(letters);
  EXPECT_EQ(snapshot(0, 2, 79, 3), (std::vector<std::string>{letters, "_" + std::string(79, ' ')}))
      << "the 80th letter breaks the line at the edge";
  put("\r");
  // Nine of the b's fill columns 71 to 79 and move down together; the other six follow them there,
  // leaving the mark in column 15.
  put(std::string(70, 'a') + " " + std::string(15, 'b'));
  EXPECT_EQ(snapshot(0, 4, 79, 5),
            (std::vector<std::string>{std::string(70, 'a') + std::string(10, ' '),
                                      std::string(15, 'b') + "_" + std::string(64, ' ')}));
  // 23 rows; the text scrolls within them and the rows above stay.
  for (int i = 0; i < 30; ++i) put("line " + std::to_string(i) + "\r");
  EXPECT_EQ(cells_outside_touched(0, 2, 79, 24), 0);
  EXPECT_EQ(sim.row_text(2).substr(0, 8), "line 8  ");
  EXPECT_EQ(sim.row_text(23).substr(0, 8), "line 29 ");
  EXPECT_EQ(sim.cell(24, 0).character, pane_cursor_mark);
}

TEST_F(OutputPaneTest, RectanglesPastTheScreenAreCutAndEmptyOnesWriteNothing) {
  // Cut at the screen's edge, the pane is 5 columns by 2 rows. The e breaks the first line, and
  // the j breaks the second and scrolls it up, leaving k on the last row.
  pane_open(75, 23, 90, 30, pane_attribute, 1, 1);
  put("abcdefghijk");
  EXPECT_EQ(snapshot(75, 23, 79, 24), (std::vector<std::string>{"fghij", "k_   "}))
      << "the rows scroll within the screen";
  EXPECT_EQ(cells_outside_touched(75, 23, 79, 24), 0);

  // The cells of the first pane would count as touched below, so the pattern is laid again.
  for (int i = 0; i < platform::screen_cell_count; ++i) sim.cell_write(i, {'.', outside_attribute});
  pane_open(10, 5, 9, 5, pane_attribute, 1, 1);
  put("abc\r");
  // With these bounds no cell counts as inside, so the whole screen must still hold the pattern.
  EXPECT_EQ(cells_outside_touched(0, 0, -1, -1), 0);
}

// Found by the screen toolkit's fuzzer: a word wrap in a pane of one row
// took its cursor row below 0 and wrote under the pane.
TEST_F(OutputPaneTest, APaneOfOneRowBreaksAtTheEdgeAndStaysInside) {
  pane_open(10, 5, 14, 5, pane_attribute, 1, 1);
  put("ab cdefg");
  // The d fills the row and the scroll takes all of "ab cd" away. Had "cd" been carried over,
  // "cdefg" would have filled the row again and left nothing but the mark.
  EXPECT_EQ(snapshot(10, 5, 14, 5), (std::vector<std::string>{"efg_ "}));
  EXPECT_EQ(cells_outside_touched(10, 5, 14, 5), 0);
  EXPECT_EQ(toolkit.output_pane.row, 0);
}

// Sees whether interrupts were disabled at every cell write.
class LockWatchingMachine : public platform::SimMachine {
 public:
  int writes = 0;
  int writes_unlocked = 0;

 protected:
  void screen_changed() override {
    ++writes;
    if (!interrupts_disabled()) ++writes_unlocked;
  }
};

TEST_F(OutputPaneTest, OpenClearsAsOneStepThatTheKeyboardInterruptCannotInterleave) {
  LockWatchingMachine m;
  pane_open(0, 2, 79, 24, pane_attribute, 1, 1);
  // 23 rows of 80 cells and one mark make 1841 writes, so a cell cleared twice would fail here
  // too.
  EXPECT_EQ(m.writes, 80 * 23 + 1) << "the rectangle and the mark";
  EXPECT_EQ(m.writes_unlocked, 0);
  // A lock still held after pane_open would keep the keyboard interrupt out for good.
  EXPECT_FALSE(m.interrupts_disabled()) << "and the lock is given back";
}

}  // namespace
}  // namespace beeplo
