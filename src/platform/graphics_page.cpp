/*
 * Blanks the page or sets one text cell with relaxed stores of whole words, and sets the changed
 * mark last, with release order, so that a reader taking the mark also sees those stores.
 */
#include "platform/graphics_page.h"

namespace beeplo::platform {

// Clears word by word, so a reader on another thread can meet a half-cleared page.
void GraphicsPage::clear() {
  for (auto& word : pixels_) word.store(0, std::memory_order_relaxed);
  for (auto& cell : text_) cell.store(0, std::memory_order_relaxed);
  changed_.store(true, std::memory_order_release);
}

void GraphicsPage::text_write(int row, int column, Cell cell) {
  if (row < 0 || row >= graphics_text_rows || column < 0 || column >= graphics_text_columns) return;
  text_[static_cast<std::size_t>(row * graphics_text_columns + column)].store(
      cell.word(), std::memory_order_relaxed);
  changed_.store(true, std::memory_order_release);
}

}  // namespace beeplo::platform
