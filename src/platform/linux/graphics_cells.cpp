#include "platform/linux/graphics_cells.h"

#include <array>
#include <bit>

namespace beeplo::platform {

namespace {

// One to eight eighths of the cell lit from the left: U+258F to U+2588.
constexpr std::array<char32_t, 9> left_eighths = {
    U' ', U'\u258F', U'\u258E', U'\u258D', U'\u258C', U'\u258B', U'\u258A', U'\u2589', U'\u2588'};

}  // namespace

PixelGlyph pixel_glyph(std::uint8_t pixels) {
  const int lit = std::popcount(pixels);
  const bool first = (pixels & 0x01) != 0;
  const bool last = (pixels & 0x80) != 0;
  if (lit > 0 && lit < 8 && last && !first) {
    // Dark eighths from the left, drawn as a left block in inverse video.
    return {left_eighths[static_cast<std::size_t>(8 - lit)], true};
  }
  return {left_eighths[static_cast<std::size_t>(lit)], false};
}

std::uint8_t cell_pixel_columns(const GraphicsPage& page, int row, int column) {
  std::uint8_t columns = 0;
  for (int y = row * graphics_cell_pixels; y < (row + 1) * graphics_cell_pixels; ++y) {
    columns = static_cast<std::uint8_t>(columns | page.cell_pixels(column, y));
  }
  return columns;
}

}  // namespace beeplo::platform
