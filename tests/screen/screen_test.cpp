/*
 * Checks the text screen calls against a simulated screen of 25 rows and 80 columns: line ends,
 * markup, wrapping, clearing, start-up and the cursor shape. A test starts from a screen cleared
 * to attribute 0x07, calls the program and reads the cells back through sim. The program counts
 * rows and columns from 1 but sim counts from 0, so sim.row_text(5) is the row that screen_write
 * calls 6.
 */
#include "screen/screen.h"

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "screen/keyboard.h"
#include "screen/toolkit_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

class ScreenTest : public testing::ProgramTest {
 protected:
  ScreenTest() { screen_clear(0x07); }
  platform::Cell at(int row, int column) const { return sim.cell(row - 1, column - 1); }
  static platform::Cell blank() { return platform::Cell{' ', 0x07}; }
};

TEST_F(ScreenTest, CarriageReturnAndLineFeedEachMoveOneRowToTheStartColumn) {
  // CR moves from row 5 to 6 and LF from 6 to 7, both back to column 10, so C lands in row 7.
  screen_write(5, 10, 0x07, "AB\r\nCD");
  EXPECT_EQ(at(5, 10), (platform::Cell{'A', 0x07}));
  EXPECT_EQ(at(5, 11), (platform::Cell{'B', 0x07}));
  EXPECT_EQ(sim.row_text(5), std::string(80, ' ')) << "row 6 is untouched";
  EXPECT_EQ(at(7, 10), (platform::Cell{'C', 0x07}));
  EXPECT_EQ(at(7, 11), (platform::Cell{'D', 0x07}));
}

TEST_F(ScreenTest, MarkupSwitchesTheAttributeAndIsNeverShown) {
  struct Case {
    const char* text;
    std::uint8_t base;
    std::vector<platform::Cell> cells;  // from row 1, column 1
  };
  // '^' sets bit 0x08 of the base attribute and '~' goes back to the base: 0x07 becomes 0x0F, 0x70
  // becomes 0x78, and 0x0F has the bit already and stays.
  const Case cases[] = {
      {"^S~end",
       0x07,
       {platform::Cell{'S', 0x0F}, platform::Cell{'e', 0x07}, platform::Cell{'n', 0x07}}},
      {"a^^b~~c",
       0x07,
       {platform::Cell{'a', 0x07}, platform::Cell{'b', 0x0F}, platform::Cell{'c', 0x07}}},
      {"~x", 0x70, {platform::Cell{'x', 0x70}}},
      {"^x~y", 0x70, {platform::Cell{'x', 0x78}, platform::Cell{'y', 0x70}}},
      {"^x~y", 0x0F, {platform::Cell{'x', 0x0F}, platform::Cell{'y', 0x0F}}},
      {"z^", 0x07, {platform::Cell{'z', 0x07}, platform::Cell{' ', 0x07}}},
      {"", 0x70, {platform::Cell{' ', 0x07}}},
  };
  for (const Case& c : cases) {
    screen_clear(0x07);
    screen_write(1, 1, c.base, c.text);
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      EXPECT_EQ(sim.cell(0, static_cast<int>(i)), c.cells[i]) << c.text << " cell " << i;
    }
    EXPECT_EQ(sim.row_text(1), std::string(80, ' ')) << c.text;
  }
}

TEST_F(ScreenTest, TextPastColumn80GoesOnInTheNextRow) {
  // Columns 75 to 80 hold six characters; the other four start at column 1 of row 4, not at column
  // 75.
  screen_write(3, 75, 0x07, "0123456789");
  EXPECT_EQ(sim.row_text(2).substr(74), "012345");
  EXPECT_EQ(sim.row_text(3).substr(0, 5), "6789 ");
}

TEST_F(ScreenTest, WritesPastTheLastCellAreDropped) {
  screen_write(25, 78, 0x07, "ABCDEF");
  EXPECT_EQ(sim.row_text(24).substr(77), "ABC");
  // D, E and F must not come round to the top left corner.
  EXPECT_EQ(at(1, 1), blank());
}

TEST_F(ScreenTest, ClearFillsEveryCellWithABlank) {
  screen_write(10, 10, 0x07, "text");
  screen_clear(0x70);
  for (int i = 0; i < platform::screen_cell_count; ++i) {
    ASSERT_EQ(sim.cell_read(i), (platform::Cell{' ', 0x70})) << i;
  }
}

TEST_F(ScreenTest, InitHidesTheCursorClearsAndPicksTheTextMemory) {
  screen_write(1, 1, 0x70, "x");
  // Set to 1 first, so that the zeros below can only come from screen_init.
  interrupts.edit_capture = 1;
  interrupts.line_prompt_active = 1;
  interrupts.hooks_installed = 1;
  screen_init();
  EXPECT_EQ(interrupts.edit_capture, 0);
  EXPECT_EQ(interrupts.line_prompt_active, 0);
  EXPECT_EQ(interrupts.hooks_installed, 0);
  EXPECT_EQ(sim.cursor_type(), cursor_shape_hidden);
  EXPECT_EQ(at(1, 1), blank());
  EXPECT_EQ(toolkit.screen_segment, segment_colour_text);
  // The text memory is chosen anew from the port at each screen_init, so a second call sees the
  // changed adapter.
  sim.crt_controller_port_set(platform::crt_port_monochrome);
  screen_init();
  EXPECT_EQ(toolkit.screen_segment, segment_monochrome_text);
}

TEST_F(ScreenTest, CursorShapesLeaveThePositionAlone) {
  sim.cursor_position_set(7, 9);
  cursor_show();
  EXPECT_EQ(sim.cursor_type(), 0x0607);
  cursor_hide();
  EXPECT_EQ(sim.cursor_type(), 0x3F20);
  EXPECT_EQ(sim.cursor_row(), 7);
  EXPECT_EQ(sim.cursor_column(), 9);
}

}  // namespace
}  // namespace beeplo
