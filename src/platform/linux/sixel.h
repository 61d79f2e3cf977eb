// The graphics page as a sixel image, for terminals that show sixel
// graphics.
//
// The image covers the whole page scaled to the terminal's character cell:
// each 8 x 8 pixel text cell of the page becomes one terminal cell of
// `cell.width` x `cell.height` pixels, so the page fills the 80 x 25 area.
// A cell's pixel column (or row) covers the terminal pixels from its start
// scaled to the next one's, at least one, and a terminal pixel covered by
// several is lit when any of them is: nothing thin disappears when the cell
// is smaller than 8 x 8. The image draws only the text cells asked for, in
// both colours (black and white), and leaves every other pixel transparent,
// so an update sends what changed and the rest of an earlier image stays.
// It is meant to be shown in sixel display mode (DECSDM), which places every
// image at the top left of the screen and never scrolls.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "platform/graphics_page.h"

namespace beeplo::platform {

// The pixels of a terminal character cell.
struct SixelCell {
  int width = 10;
  int height = 20;
  bool operator==(const SixelCell&) const = default;
};

// The page's pixels: for pixel row y and text column c, the 8 pixels at
// index y x 80 + c (bit 0 the leftmost).
using PagePixels = std::array<std::uint8_t, graphics_height * graphics_text_columns>;
PagePixels page_pixels(const GraphicsPage& page);

// Text cells (row x 80 + column) that an image draws.
using PageCells = std::bitset<graphics_text_rows * graphics_text_columns>;

// The image, from the DCS that starts it to the ST that ends it.
std::string sixel_image(const PagePixels& page, const PageCells& cells, SixelCell cell);

}  // namespace beeplo::platform
