/*
 * Draws the graphics page on the terminal in one of two ways, comparing it with arrays of what
 * each cell last showed and drawing only the differences. start() picks the way and marks the next
 * frame whole. frame() then passes to cells_frame(), which uses ncurses alone, or to
 * sixel_frame(), which puts text through ncurses and afterwards writes the image straight to the
 * descriptor.
 */
#include "platform/linux/graphics_view.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/linux/descriptors.h"
#include "platform/linux/graphics_cells.h"

namespace beeplo::platform {

namespace {

// Sixel display mode (DECSDM): every image at the top left, no scrolling.
constexpr const char* sixel_display_mode_on = "\x1b[?80h";
constexpr const char* sixel_display_mode_off = "\x1b[?80l";
// Around an image: the cursor and its attributes saved and restored, so
// ncurses finds the terminal as it left it.
constexpr const char* cursor_save =
    "\x1b"
    "7";
constexpr const char* cursor_restore =
    "\x1b"
    "8";

constexpr Nanoseconds cells_interval = 100'000'000;
constexpr Nanoseconds sixel_interval = 200'000'000;

constexpr SixelCell default_cell{10, 20};
constexpr SixelCell default_largest_image{1000, 1000};

// A cell that shows no text: blank, white on black.
constexpr std::uint8_t page_attribute = graphics_text_attribute;

}  // namespace

SixelCell sixel_cell_choose(SixelCell reported, int window_width_pixels, int window_height_pixels,
                            int window_columns, int window_rows, SixelCell largest_image) {
  SixelCell cell = default_cell;
  if (reported.width > 0 && reported.height > 0) {
    cell = reported;
  } else if (window_width_pixels > 0 && window_height_pixels > 0 && window_columns > 0 &&
             window_rows > 0 && window_width_pixels >= window_columns &&
             window_height_pixels >= window_rows) {
    // Whole pixels per cell, rounded down: 1290 x 800 pixels over 80 x 25 cells give 16 x 32. The
    // conditions above keep the divisors from being 0 and the results at 1 or more.
    cell = {window_width_pixels / window_columns, window_height_pixels / window_rows};
  }
  if (largest_image.width <= 0 || largest_image.height <= 0) largest_image = default_largest_image;
  // The limit is the largest cell with which all columns fit: 1000 / 80 is 12, so a width of 16
  // becomes 12, while a height of 32 stays, being under 1000 / 25 = 40.
  cell.width = std::max(1, std::min(cell.width, largest_image.width / graphics_text_columns));
  cell.height = std::max(1, std::min(cell.height, largest_image.height / graphics_text_rows));
  return cell;
}

void GraphicsView::start(GraphicsRendering rendering, SixelCell cell, ColourDepth depth,
                         bool utf8) {
  rendering_ = rendering;
  cell_ = cell;
  depth_ = depth;
  utf8_ = utf8;
  whole_pending_ = true;
}

void GraphicsView::end() {
  // Sent before rendering_ is cleared, as that tells which way was in use; a second end() writes
  // nothing.
  if (rendering_ == GraphicsRendering::sixel) write_fully(fd_, sixel_display_mode_off);
  rendering_ = GraphicsRendering::none;
}

void GraphicsView::cell_set(SixelCell cell) {
  if (cell == cell_) return;
  cell_ = cell;
  whole_pending_ = true;
}

Nanoseconds GraphicsView::interval() const {
  return rendering_ == GraphicsRendering::sixel ? sixel_interval : cells_interval;
}

void GraphicsView::frame(bool whole) {
  whole = whole || whole_pending_;
  whole_pending_ = false;
  // Taking the mark makes every store made before it visible here.
  page_.changed_take();
  if (rendering_ == GraphicsRendering::cells) cells_frame(whole);
  if (rendering_ == GraphicsRendering::sixel) sixel_frame(whole);
}

void GraphicsView::cell_draw(int row, int column, char32_t glyph, std::uint8_t attribute,
                             bool inverse) {
  const CellStyle style = cell_style(attribute, depth_);
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  // The two reversals cancel: an inverse glyph in a style that is already reversed is drawn plain.
  if (style.reverse != inverse) attributes |= A_REVERSE;
  if (style.blank) glyph = U' ';
  if (utf8_) {
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), 0};
    cchar_t c;
    setcchar(&c, text, attributes, style.pair, nullptr);
    mvwadd_wch(stdscr, row, column, &c);
  } else {
    const chtype c = static_cast<chtype>(static_cast<unsigned char>(glyph < 0x80 ? glyph : '?')) |
                     attributes | static_cast<chtype>(COLOR_PAIR(style.pair));
    mvwaddch(stdscr, row, column, c);
  }
}

void GraphicsView::text_draw(int row, int column, Cell text) {
  const char32_t glyph =
      utf8_ ? cp437_glyph(text.character) : static_cast<char32_t>(cp437_ascii(text.character));
  cell_draw(row, column, glyph, text.attribute, false);
}

void GraphicsView::cells_frame(bool whole) {
  for (int row = 0; row < graphics_text_rows; ++row) {
    for (int column = 0; column < graphics_text_columns; ++column) {
      const auto i = static_cast<std::size_t>(row * graphics_text_columns + column);
      const Cell text = page_.text(row, column);
      std::uint32_t shown = 0;
      PixelGlyph glyph;
      if (text.character != 0) {
        // Bit 31 marks text and bit 30 inverse, both above any code point, so text and glyphs
        // never compare equal. Pixels 0x07 give U+258D, kept as 0x258D; 0xE0 gives U+258B inverse,
        // kept as 0x4000258B.
        shown = 0x8000'0000u | text.word();
      } else {
        glyph = pixel_glyph(cell_pixel_columns(page_, row, column));
        shown = static_cast<std::uint32_t>(glyph.glyph) | (glyph.inverse ? 0x4000'0000u : 0u);
      }
      if (!whole && shown == shown_glyphs_[i]) continue;
      shown_glyphs_[i] = shown;
      if (text.character != 0) {
        text_draw(row, column, text);
      } else {
        cell_draw(row, column, glyph.glyph, page_attribute, glyph.inverse);
      }
    }
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void GraphicsView::sixel_frame(bool whole) {
  // One copy serves both the comparison and the image, so a store made during the loop can't leave
  // shown_pixels_ out of step with what was drawn.
  const PagePixels pixels = page_pixels(page_);
  PageCells image_cells;
  for (int row = 0; row < graphics_text_rows; ++row) {
    for (int column = 0; column < graphics_text_columns; ++column) {
      const auto i = static_cast<std::size_t>(row * graphics_text_columns + column);
      const Cell text = page_.text(row, column);
      if (text.character != 0) {
        // Text is drawn as text, over whatever image was in its cell.
        if (whole || shown_text_[i] != text.word()) text_draw(row, column, text);
        shown_text_[i] = text.word();
        continue;
      }
      std::uint64_t cell_pixels = 0;
      for (int y = 0; y < graphics_cell_pixels; ++y) {
        const auto at = static_cast<std::size_t>(
            (row * graphics_cell_pixels + y) * graphics_text_columns + column);
        // Pixel row y fills byte y of the 64 bits. For row 2, column 5 and y 3, the index is (16 +
        // 3) * 80 + 5 = 1525, and its pixels land in bits 24 to 31.
        cell_pixels |= static_cast<std::uint64_t>(pixels[at]) << (8 * y);
      }
      // 0 stands for no text. shown_pixels_ isn't updated while a cell shows text, so a cell that
      // was text goes into the image whatever the comparison says.
      const bool was_text = shown_text_[i] != 0;
      if (whole || was_text) {
        // A blank under the image (text written there erases an image).
        cell_draw(row, column, U' ', page_attribute, false);
        shown_text_[i] = 0;
      }
      if (whole || was_text || cell_pixels != shown_pixels_[i]) image_cells.set(i);
      shown_pixels_[i] = cell_pixels;
    }
  }
  // The blanks and text have to reach the terminal before the image, or they would erase the cells
  // just drawn.
  wnoutrefresh(stdscr);
  doupdate();
  // Set again with every whole image: whoever had the terminal meanwhile
  // may have reset it.
  if (whole) write_fully(fd_, sixel_display_mode_on);
  if (image_cells.any()) {
    write_fully(
        fd_, std::string(cursor_save) + sixel_image(pixels, image_cells, cell_) + cursor_restore);
  }
}

}  // namespace beeplo::platform
