// The 640 x 200 two-colour graphics page (the PC's video mode 6): one bit a
// pixel, and the text written on the page, in its 80 x 25 text cells of
// 8 x 8 pixels.
//
// The program's thread is its only writer; any thread may read it. Every
// word is atomic, so a reader never sees a torn word, and a write is a
// plain load and store of one word and a store of the changed mark, cheap
// enough for the recorder's timed loop: it never waits, locks or wakes
// anybody. A reader that takes the mark (`changed_take`) sees at least
// every write made before the mark was set.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/cell.h"

namespace beeplo::platform {

inline constexpr int graphics_width = 640;
inline constexpr int graphics_height = 200;
// A text cell of the graphics page covers 8 x 8 pixels: 80 x 25 cells.
inline constexpr int graphics_cell_pixels = 8;
inline constexpr int graphics_text_columns = graphics_width / graphics_cell_pixels;
inline constexpr int graphics_text_rows = graphics_height / graphics_cell_pixels;
// The text of the page in the PC's attribute: the foreground (white) on
// the background (black).
inline constexpr std::uint8_t graphics_text_attribute = 0x0F;

class GraphicsPage {
 public:
  GraphicsPage() { clear(); }
  GraphicsPage(const GraphicsPage&) = delete;
  GraphicsPage& operator=(const GraphicsPage&) = delete;

  // ---- The writer. Everything dark and no text.
  void clear();
  // A pixel lit or dark; outside the page nothing happens.
  void pixel_write(int x, int y, bool lit) {
    if (x < 0 || x >= graphics_width || y < 0 || y >= graphics_height) return;
    std::atomic<std::uint64_t>& word = pixels_[word_index(x, y)];
    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
    const std::uint64_t old = word.load(std::memory_order_relaxed);
    const std::uint64_t now = lit ? old | bit : old & ~bit;
    if (now == old) return;
    word.store(now, std::memory_order_relaxed);
    changed_.store(true, std::memory_order_release);
  }
  // A character in a text cell (0-based row and column); outside the page
  // nothing happens. A cell whose character is 0 holds no text.
  void text_write(int row, int column, Cell cell);

  // ---- Any thread.
  bool pixel(int x, int y) const {
    if (x < 0 || x >= graphics_width || y < 0 || y >= graphics_height) return false;
    return (pixels_[word_index(x, y)].load(std::memory_order_relaxed) >> (x % 64) & 1) != 0;
  }
  // The 8 pixels of one text column in pixel row y: bit i is the pixel at
  // x = 8 x column + i (bit 0 the leftmost).
  std::uint8_t cell_pixels(int column, int y) const {
    if (column < 0 || column >= graphics_text_columns || y < 0 || y >= graphics_height) return 0;
    const int x = column * graphics_cell_pixels;
    return static_cast<std::uint8_t>(pixels_[word_index(x, y)].load(std::memory_order_relaxed) >>
                                     (x % 64));
  }
  // The text of a cell ({0, 0} for none, and outside the page).
  Cell text(int row, int column) const {
    if (row < 0 || row >= graphics_text_rows || column < 0 || column >= graphics_text_columns) {
      return {0, 0};
    }
    return Cell::of_word(text_[static_cast<std::size_t>(row * graphics_text_columns + column)].load(
        std::memory_order_relaxed));
  }
  // Whether the page changed since the last call (the one reader's mark).
  bool changed_take() const { return changed_.exchange(false, std::memory_order_acq_rel); }
  // Whether it did, leaving the mark.
  bool changed() const { return changed_.load(std::memory_order_relaxed); }

 private:
  static constexpr int words_per_row = graphics_width / 64;
  static std::size_t word_index(int x, int y) {
    return static_cast<std::size_t>(y * words_per_row + x / 64);
  }

  std::array<std::atomic<std::uint64_t>, graphics_height * words_per_row> pixels_{};
  std::array<std::atomic<std::uint16_t>, graphics_text_rows * graphics_text_columns> text_{};
  mutable std::atomic<bool> changed_{true};
};

}  // namespace beeplo::platform
