/*
 * Checks that a window draws its frame and interior and that closing it puts back the cells it
 * covered. The fixture fills the simulated screen with a pattern and keeps a copy; tests open
 * windows, compare whole rows with frame_row, close, and compare the screen with the copy. There
 * is one save area, so each window_open replaces what the one before it had saved. Coordinates
 * count from 0 here, in the order left, top, right, bottom, with both ends included.
 */
#include "screen/window.h"

#include "screen/screen.h"
#include "screen/toolkit_state.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

// A row of a window as (character, attribute) pairs, from its left column.
using Row = std::vector<platform::Cell>;

// Builds the expected cells of one window row: blank, left sign, inner_width fill cells, right
// sign, blank. The row is therefore inner_width + 4 cells wide, and 76 inner cells make 80.
Row frame_row(std::uint8_t left, std::uint8_t fill, std::uint8_t fill_attribute, std::uint8_t right,
              int inner_width, std::uint8_t frame = 0x70) {
  Row row = {{' ', frame}, {left, frame}};
  row.insert(row.end(), static_cast<std::size_t>(inner_width), {fill, fill_attribute});
  row.push_back({right, frame});
  row.push_back({' ', frame});
  return row;
}

class WindowTest : public testing::ProgramTest {
 protected:
  WindowTest() {
    // A screen with a different cell everywhere, to see what is restored.
    for (int i = 0; i < platform::screen_cell_count; ++i) {
      // The pattern does not repeat from row to row, as 80 is no multiple of 251, so cells
      // restored to the wrong row show up as a difference.
      sim.cell_write(i, {static_cast<std::uint8_t>(i % 251), 0x1E});
    }
    for (int i = 0; i < platform::screen_cell_count; ++i)
      before[static_cast<std::size_t>(i)] = sim.cell_read(i);
  }
  Row row_at(int row, int left, int width) const {
    Row cells;
    for (int c = left; c < left + width; ++c) cells.push_back(sim.cell(row, c));
    return cells;
  }
  bool screen_as_before() const {
    for (int i = 0; i < platform::screen_cell_count; ++i) {
      if (sim.cell_read(i) != before[static_cast<std::size_t>(i)]) return false;
    }
    return true;
  }
  std::array<platform::Cell, platform::screen_cell_count> before{};
};

TEST_F(WindowTest, FullScreenWindowDrawsTheFrameAndCloseRestoresAllCells) {
  window_open(0, 0, 79, 24, 0x07, 0x70);
  // The inner width is right - left - 3 and the inner height bottom - top - 1: 79 - 3 = 76 and 24
  // - 1 = 23.
  EXPECT_EQ(toolkit.window_state.inner_width, 76);
  EXPECT_EQ(toolkit.window_state.inner_height, 23);
  EXPECT_EQ(row_at(0, 0, 80), frame_row(0xC9, 0xCD, 0x70, 0xBB, 76));
  for (int row = 1; row <= 23; ++row) {
    ASSERT_EQ(row_at(row, 0, 80), frame_row(0xBA, ' ', 0x07, 0xBA, 76)) << row;
  }
  EXPECT_EQ(row_at(24, 0, 80), frame_row(0xC8, 0xCD, 0x70, 0xBC, 76));
  window_close();
  EXPECT_TRUE(screen_as_before());
}

TEST_F(WindowTest, SeparatorDrawsATeeDividerAndCloseStillRestores) {
  window_open(0, 0, 79, 24, 0x07, 0x70);
  window_separator(3);
  EXPECT_EQ(row_at(3, 0, 80), frame_row(0xC7, 0xC4, 0x07, 0xB6, 76));
  window_close();
  EXPECT_TRUE(screen_as_before());
}

TEST_F(WindowTest, SmallestWindowsAndTheirPlaceOnTheScreen) {
  // right - left = 3: no inner cells; bottom - top = 2: one middle row.
  window_open(10, 4, 13, 6, 0x07, 0x70);
  EXPECT_EQ(row_at(4, 10, 4), frame_row(0xC9, 0xCD, 0x70, 0xBB, 0));
  EXPECT_EQ(row_at(5, 10, 4), frame_row(0xBA, ' ', 0x07, 0xBA, 0));
  EXPECT_EQ(row_at(6, 10, 4), frame_row(0xC8, 0xCD, 0x70, 0xBC, 0));
  // The neighbours to the left, right, top and bottom of the window keep their cells.
  EXPECT_EQ(sim.cell(4, 9), before[4 * 80 + 9]);
  EXPECT_EQ(sim.cell(4, 14), before[4 * 80 + 14]);
  EXPECT_EQ(sim.cell(3, 10), before[3 * 80 + 10]);
  EXPECT_EQ(sim.cell(7, 10), before[7 * 80 + 10]);
  window_close();
  EXPECT_TRUE(screen_as_before());
}

TEST_F(WindowTest, OneSaveAreaSecondCloseRestoresTheLastWindowAgain) {
  window_open(10, 2, 40, 12, 0x07, 0x70);
  const auto outer = row_at(2, 10, 31);
  // Opening the second window saves the cells of the first one over the screen saved before, so
  // the first window can no longer be taken away by closing.
  window_open(20, 5, 30, 8, 0x07, 0x70);
  window_close();
  const Row outer_interior(11, {' ', 0x07});
  EXPECT_EQ(row_at(5, 20, 11), outer_interior) << "the second window's cells are back";
  window_close();
  EXPECT_EQ(row_at(5, 20, 11), outer_interior) << "restored a second time";
  EXPECT_EQ(row_at(2, 10, 31), outer) << "cells outside the last rectangle stay";
}

TEST_F(WindowTest, OutOfRangeArgumentsStayInsideTheScreenAndSaveArea) {
  window_open(70, 20, 95, 40, 0x07, 0x70);
  window_close();
  // Here right is less than left and bottom less than top.
  window_open(50, 10, 49, 9, 0x07, 0x70);
  window_close();
  EXPECT_TRUE(screen_as_before());
}

}  // namespace
}  // namespace beeplo
