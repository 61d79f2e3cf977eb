// The two renderings of the graphics page: character cells and sixel
// images, the latter read back by the tests' own decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/linux/graphics_cells.h"
#include "platform/linux/graphics_view.h"
#include "platform/linux/sixel.h"
#include "support/sixel_decoder.h"

namespace beeplo::platform {
namespace {

constexpr char32_t eighth(int n) { return n == 0 ? U' ' : static_cast<char32_t>(0x2590 - n); }

TEST(CellRendering, EightPixelsBecomeALeftEighthBlockNormalOrInverse) {
  struct Case {
    const char* pixels;  // leftmost first
    int eighths;         // lit from the left, in the glyph's foreground
    bool inverse;
  };
  const Case cases[] = {
      // No change, or one change: exact.
      {"........", 0, false},
      {"########", 8, false},
      {"#.......", 1, false},
      {"##......", 2, false},
      {"###.....", 3, false},
      {"####....", 4, false},
      {"#####...", 5, false},
      {"######..", 6, false},
      {"#######.", 7, false},
      {".#######", 1, true},  // a run reaching the right edge: inverse, one dark eighth
      {"..######", 2, true},
      {"...#####", 3, true},
      {"....####", 4, true},
      {".....###", 5, true},
      {"......##", 6, true},
      {".......#", 7, true},
      // More changes: the glyph with as many lit eighths.
      {"#.#.....", 2, false},
      {"..##..#.", 3, false},
      {"#......#", 2, false},
      {"....#..#", 6, true},  // two lit, the last of them at the right edge
      {".#.#.#.#", 4, true},
      {"#.#.#.#.", 4, false},
  };
  for (const Case& c : cases) {
    std::uint8_t pixels = 0;
    for (int i = 0; i < 8; ++i) {
      if (c.pixels[i] == '#') pixels = static_cast<std::uint8_t>(pixels | 1u << i);
    }
    EXPECT_EQ(pixel_glyph(pixels), (PixelGlyph{eighth(c.eighths), c.inverse})) << c.pixels;
  }
  EXPECT_EQ(eighth(1), U'\u258F');
  EXPECT_EQ(eighth(8), U'\u2588');
}

TEST(CellRendering, ACellShowsItsPixelColumnsOverItsEightRows) {
  GraphicsPage page;
  page.pixel_write(8 * 3 + 2, 16, true);  // text row 2, column 3, top pixel row
  page.pixel_write(8 * 3 + 5, 23, true);  // the same cell, its bottom pixel row
  page.pixel_write(8 * 3 + 5, 24, true);  // the cell below
  EXPECT_EQ(cell_pixel_columns(page, 2, 3), 0x24);
  EXPECT_EQ(cell_pixel_columns(page, 3, 3), 0x20);
  EXPECT_EQ(cell_pixel_columns(page, 2, 4), 0x00);
}

// A page of strip-chart rows with random runs, and text in the header row.
void chart_fill(GraphicsPage& page, unsigned seed) {
  std::mt19937 random(seed);
  for (int y = 16; y < 200; y += 8) {
    bool down = false;
    for (int x = 0; x < 640; ++x) {
      if (random() % 9 == 0) down = !down;
      page.pixel_write(x, y, down);
    }
  }
  page.pixel_write(3, 0, true);
}

PageCells all_cells() {
  PageCells cells;
  cells.set();
  return cells;
}

// At whole multiples of the page's cell the image is the page scaled up:
// every page pixel a block of terminal pixels in its colour.
TEST(SixelImage, DecodesToThePageAtWholeScales) {
  GraphicsPage page;
  chart_fill(page, 1);
  const PagePixels pixels = page_pixels(page);
  for (const SixelCell cell : {SixelCell{8, 8}, SixelCell{8, 16}, SixelCell{16, 24}}) {
    SCOPED_TRACE(::testing::Message() << cell.width << "x" << cell.height);
    const std::string image = sixel_image(pixels, all_cells(), cell);
    testing::SixelCanvas canvas;
    ASSERT_EQ(canvas.paint(image), 1);
    EXPECT_EQ(canvas.declared_width(), 80 * cell.width);
    EXPECT_EQ(canvas.declared_height(), 25 * cell.height);
    EXPECT_EQ(canvas.colour(0), (testing::SixelCanvas::Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.colour(1), (testing::SixelCanvas::Rgb{100, 100, 100}));
    const int sx = cell.width / 8;
    const int sy = cell.height / 8;
    int wrong = 0;
    for (int y = 0; y < 200 * sy; ++y) {
      for (int x = 0; x < 640 * sx; ++x) {
        if (canvas.at(x, y) != (page.pixel(x / sx, y / sy) ? 1 : 0)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// In a smaller cell (xterm's 6 x 13 font) no run of the chart disappears
// and no dark cell lights up.
TEST(SixelImage, ASmallerCellKeepsEveryRunOfTheChart) {
  GraphicsPage page;
  chart_fill(page, 2);
  const SixelCell cell{6, 13};
  testing::SixelCanvas canvas;
  ASSERT_EQ(canvas.paint(sixel_image(page_pixels(page), all_cells(), cell)), 1);
  for (int y = 16; y < 200; y += 8) {
    const int ty = y / 8 * cell.height;  // the cell's top terminal row
    for (int x = 0; x < 640;) {
      const bool lit = page.pixel(x, y);
      int end = x;
      while (end < 640 && page.pixel(end, y) == lit) ++end;
      if (lit) {
        bool shown = false;
        for (int tx = x * 6 / 8; tx <= (end - 1) * 6 / 8; ++tx) shown |= canvas.at(tx, ty) == 1;
        EXPECT_TRUE(shown) << "run at " << x << "," << y;
      }
      x = end;
    }
    for (int column = 0; column < 80; ++column) {
      bool any = false;
      for (int i = 0; i < 8; ++i) any |= page.pixel(column * 8 + i, y);
      if (any) continue;
      for (int tx = column * 6; tx < (column + 1) * 6; ++tx) {
        for (int tr = 0; tr < cell.height; ++tr) {
          ASSERT_EQ(canvas.at(tx, ty + tr), 0) << tx << "," << ty + tr;
        }
      }
    }
  }
}

// An update draws only the cells asked for; painted over the earlier image
// it gives the new page, and cells left out stay untouched.
TEST(SixelImage, AnUpdateOfSomeCellsLeavesTheRestOfTheEarlierImage) {
  GraphicsPage page;
  chart_fill(page, 3);
  const SixelCell cell{8, 16};
  PageCells all_but_header = all_cells();
  for (std::size_t c = 0; c < 80; ++c) all_but_header.reset(c);
  testing::SixelCanvas canvas;
  canvas.paint(sixel_image(page_pixels(page), all_but_header, cell));
  EXPECT_EQ(canvas.at(3 * 1, 0), testing::SixelCanvas::untouched) << "the header row is text";

  // A run grows along row 192 (text row 24) across two cells, and a cell
  // of row 16 goes dark.
  PageCells changed;
  for (int x = 500; x < 517; ++x) page.pixel_write(x, 192, true);
  for (int x = 0; x < 8; ++x) page.pixel_write(x, 16, false);
  changed.set(24 * 80 + 62).set(24 * 80 + 63).set(24 * 80 + 64).set(2 * 80 + 0);
  const std::string update = sixel_image(page_pixels(page), changed, cell);
  EXPECT_LT(update.size(), 400u) << "only what changed";
  canvas.paint(update);
  int wrong = 0;
  for (int y = 8; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (canvas.at(x, y * 2) != (page.pixel(x, y) ? 1 : 0)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(SixelImage, AnEmptySetOfCellsDrawsNothing) {
  GraphicsPage page;
  chart_fill(page, 4);
  testing::SixelCanvas canvas;
  const std::string image = sixel_image(page_pixels(page), PageCells{}, SixelCell{8, 16});
  EXPECT_EQ(canvas.paint(image), 1);
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) ASSERT_EQ(canvas.at(x, y), -1) << x << "," << y;
  }
  EXPECT_LT(image.size(), 150u);
}

TEST(SixelImage, ItsCellIsTheTerminalsAsReportedAndFitsTheLargestImage) {
  struct Case {
    const char* name;
    SixelCell reported;
    int pixels_x, pixels_y, columns, rows;
    SixelCell largest;
    SixelCell chosen;
  };
  const Case cases[] = {
      {"reported", {8, 16}, 484, 329, 80, 25, {0, 0}, {8, 16}},
      // xterm keeps its cell to itself, but fills in the window's pixels
      // (with its border): 484 x 329 over 80 x 25.
      {"from the window", {0, 0}, 484, 329, 80, 25, {0, 0}, {6, 13}},
      {"a larger window", {0, 0}, 1000, 700, 100, 35, {0, 0}, {10, 20}},
      {"nothing known", {0, 0}, 0, 0, 80, 25, {0, 0}, {10, 20}},
      {"pixels below one a cell", {0, 0}, 40, 20, 80, 25, {0, 0}, {10, 20}},
      // xterm's largest image, 1000 x 1000, with a large font.
      {"too large", {13, 27}, 0, 0, 80, 25, {0, 0}, {12, 27}},
      {"too large for what it reported", {10, 20}, 0, 0, 80, 25, {800, 480}, {10, 19}},
      {"a tiny largest image", {10, 20}, 0, 0, 80, 25, {40, 10}, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sixel_cell_choose(c.reported, c.pixels_x, c.pixels_y, c.columns, c.rows, c.largest),
              c.chosen)
        << c.name;
  }
}

}  // namespace
}  // namespace beeplo::platform
