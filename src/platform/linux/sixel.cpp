/*
 * Encodes chosen text cells of the page as a two-colour sixel image. `page_pixels` copies the page
 * into a flat array, and `sixel_image` walks the scaled image in bands of six pixel rows,
 * collecting one byte per image column for each colour. The tables from `cover` map terminal
 * pixels back to page pixels, and `sixels_append` compresses each finished band.
 */
#include "platform/linux/sixel.h"

#include <algorithm>
#include <vector>

namespace beeplo::platform {

namespace {

constexpr int band_rows = 6;
constexpr int page_cell = graphics_cell_pixels;

// For each of `length` terminal pixels of a cell, the bits of the page's 8
// pixels (bit i: pixel i) that cover it: pixel i covers the terminal pixels
// from i x length / 8 to (i + 1) x length / 8, at least one.
std::vector<std::uint8_t> cover(int length) {
  std::vector<std::uint8_t> sources(static_cast<std::size_t>(length), 0);
  for (int i = 0; i < page_cell; ++i) {
    // With a length of 10, pixel 3 covers 3 and 4 and pixel 7 covers 8 and 9, the others one each.
    // With a length of 4, pixels 0 and 1 both fall on terminal pixel 0, whose entry becomes 3.
    const int first = i * length / page_cell;
    const int end = std::max(first + 1, (i + 1) * length / page_cell);
    for (int t = first; t < end && t < length; ++t) {
      sources[static_cast<std::size_t>(t)] |= static_cast<std::uint8_t>(1u << i);
    }
  }
  return sources;
}

// A band's sixels of one colour, run-length coded, without the trailing
// empty ones.
void sixels_append(std::string& out, const std::vector<std::uint8_t>& values) {
  std::size_t end = values.size();
  while (end > 0 && values[end - 1] == 0) --end;
  for (std::size_t i = 0; i < end;) {
    std::size_t j = i;
    while (j < end && values[j] == values[i]) ++j;
    const std::size_t run = j - i;
    const char c = static_cast<char>('?' + values[i]);
    // A repeat such as `!4@` takes three characters, so runs of up to three are no longer when
    // written out.
    if (run >= 4) {
      out += '!';
      out += std::to_string(run);
      out += c;
    } else {
      out.append(run, c);
    }
    i = j;
  }
}

bool any(const std::vector<std::uint8_t>& values) {
  return std::any_of(values.begin(), values.end(), [](std::uint8_t v) { return v != 0; });
}

}  // namespace

PagePixels page_pixels(const GraphicsPage& page) {
  PagePixels pixels{};
  for (int y = 0; y < graphics_height; ++y) {
    for (int c = 0; c < graphics_text_columns; ++c) {
      pixels[static_cast<std::size_t>(y * graphics_text_columns + c)] = page.cell_pixels(c, y);
    }
  }
  return pixels;
}

std::string sixel_image(const PagePixels& page, const PageCells& cells, SixelCell cell) {
  const int width = graphics_text_columns * cell.width;
  const int height = graphics_text_rows * cell.height;
  const std::vector<std::uint8_t> columns = cover(cell.width);
  const std::vector<std::uint8_t> rows = cover(cell.height);
  // P2 = 1: pixels the image does not draw keep what was there.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height) +
                    "#0;2;0;0;0#1;2;100;100;100";
  // One byte per image column, bit 0 being the band's top row. A pixel goes into one of the two at
  // most, so the colours never overlap.
  std::vector<std::uint8_t> lit(static_cast<std::size_t>(width));
  std::vector<std::uint8_t> dark(static_cast<std::size_t>(width));
  int bands_pending = 0;  // graphics new lines owed before the next band drawn
  for (int top = 0; top < height; top += band_rows) {
    std::fill(lit.begin(), lit.end(), 0);
    std::fill(dark.begin(), dark.end(), 0);
    // The last band may be short: 25 rows of 20 pixels make 500, which leaves 2 rows after 83
    // bands.
    for (int bit = 0; bit < band_rows && top + bit < height; ++bit) {
      const int y = top + bit;
      // The text row is worked out for each pixel row because a band can straddle two: at height
      // 20, the band from 18 holds two pixel rows of one and four of the next.
      const int row = y / cell.height;
      const std::uint8_t sources = rows[static_cast<std::size_t>(y % cell.height)];
      for (int column = 0; column < graphics_text_columns; ++column) {
        // A cell not asked for sets no bit in either colour, which leaves it transparent.
        if (!cells.test(static_cast<std::size_t>(row * graphics_text_columns + column))) continue;
        std::uint8_t pixels = 0;
        for (int i = 0; i < page_cell; ++i) {
          if ((sources & (1u << i)) == 0) continue;
          const int page_y = row * page_cell + i;
          // Page rows that share this terminal row are merged, so a pixel lit in one of them is
          // enough.
          pixels = static_cast<std::uint8_t>(
              pixels | page[static_cast<std::size_t>(page_y * graphics_text_columns + column)]);
        }
        for (int t = 0; t < cell.width; ++t) {
          const auto x = static_cast<std::size_t>(column * cell.width + t);
          std::vector<std::uint8_t>& target =
              (pixels & columns[static_cast<std::size_t>(t)]) != 0 ? lit : dark;
          target[x] = static_cast<std::uint8_t>(target[x] | (1u << bit));
        }
      }
    }
    const bool has_lit = any(lit);
    const bool has_dark = any(dark);
    if (has_lit || has_dark) {
      // Empty bands cost nothing until a later one is drawn: if only bands 0 and 3 have content,
      // three new lines precede band 3, and none follow the last.
      out.append(static_cast<std::size_t>(bands_pending), '-');
      bands_pending = 0;
      if (has_dark) {
        out += "#0";
        sixels_append(out, dark);
      }
      if (has_lit) {
        // `$` returns to the left edge of the same band, so the second colour is laid over the
        // first pass.
        if (has_dark) out += '$';
        out += "#1";
        sixels_append(out, lit);
      }
    }
    ++bands_pending;
  }
  out += "\x1b\\";
  return out;
}

}  // namespace beeplo::platform
