// The graphics page drawn as character cells, for any UTF-8 terminal.
//
// The page maps onto the 80 x 25 grid: a cell shows the 8 pixel columns of
// its 8 x 8 pixels, with the left-eighth blocks U+258F to U+2588 (one to
// eight eighths lit from the left), in inverse video for a run that reaches
// the cell's right edge. That is exact for every cell whose pixels change
// at most once from left to right, as a strip chart's cells do; a cell with
// more changes shows the glyph with the same number of lit eighths (from
// the left, or to the right edge in inverse when its last pixel is lit and
// its first is not). The recorder's rows lie in the top pixel row of their
// cells, so a cell shows its pixel columns with the 8 pixel rows of each
// taken together: a column is lit when any of its pixels is.
#pragma once

#include <cstdint>

#include "platform/graphics_page.h"

namespace beeplo::platform {

struct PixelGlyph {
  char32_t glyph = U' ';
  bool inverse = false;
  bool operator==(const PixelGlyph&) const = default;
};

// The glyph of 8 pixels, bit 0 the leftmost.
PixelGlyph pixel_glyph(std::uint8_t pixels);

// The 8 pixel columns that the cell at a 0-based row and column shows.
std::uint8_t cell_pixel_columns(const GraphicsPage& page, int row, int column);

}  // namespace beeplo::platform
