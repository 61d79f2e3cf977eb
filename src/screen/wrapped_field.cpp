/*
 * Typed keys gather in one string, which is wrapped afresh for each draw and each cursor
 * placement, so no layout is stored. Sending moves that string aside, and the copy stays on show
 * until a character is taken.
 */
#include "screen/wrapped_field.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/wrapped_text.h"
#include "text/text.h"

namespace beeplo {

namespace {

bool takes(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '?' || c == '/' ||
         c == '=' || c == ',' || c == '.';
}

}  // namespace

WrappedField::WrappedField(int first_row, int column, int width, int rows, std::size_t capacity)
    : first_row_(first_row), column_(column), width_(width), rows_(rows), capacity_(capacity) {}

bool WrappedField::key(std::uint8_t key_code) {
  if (key_code == key_backspace) {
    if (text_.empty()) return false;
    text_.pop_back();
    return true;
  }
  char c = static_cast<char>(key_code);
  c = text::upper(c);
  if (!takes(c) || text_.size() >= capacity_) return false;
  if (c == ' ' && (text_.empty() || text_.back() == ' ')) return false;
  text_ += c;
  sent_.clear();
  return true;
}

void WrappedField::sent() {
  sent_ = text_;
  text_.clear();
}

void WrappedField::draw() const {
  lines_put(first_row_, column_, width_, rows_,
            wrapped(text_.empty() ? sent_ : text_, static_cast<std::size_t>(width_)));
}

void WrappedField::cursor_here() const {
  const std::vector<std::string> lines = wrapped(text_, static_cast<std::size_t>(width_));
  // When there are more lines than rows the tail is shown, so the cursor stops at the last row; no
  // lines still count as one.
  const int row =
      first_row_ + std::min<int>(std::max(static_cast<int>(lines.size()), 1), rows_) - 1;
  std::size_t column = lines.empty() ? 0 : lines.back().size();
  // Wrapping drops a trailing blank, so it is counted here; the limit below then keeps the cursor
  // of a full line on its last cell.
  if (!text_.empty() && text_.back() == ' ') ++column;
  column = std::min<std::size_t>(column, static_cast<std::size_t>(width_ - 1));
  platform::machine().cursor_position_set(row - 1, column_ - 1 + static_cast<int>(column));
  cursor_show();
}

}  // namespace beeplo
