/*
 * Holds the typed text and redraws the field after each change. key() upper-cases and filters
 * single characters, while text_set() only cuts to length, so preset text must already suit the
 * field's kind.
 */
#include "screen/entry_field.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_text.h"
#include "text/text.h"

namespace beeplo {

namespace {

bool takes(EntryField::Kind kind, char c) {
  if (kind == EntryField::Kind::report) return (c >= '0' && c <= '9') || c == 'N' || c == 'T';
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (kind == EntryField::Kind::call) return c == '/' || c == '?';
  return c == ' ';
}

}  // namespace

// row and column are 1-based; width includes one cell kept for the cursor, so it must be at least
// 1.
EntryField::EntryField(int row, int column, int width, Kind kind)
    : row_(row), column_(column), width_(width), kind_(kind) {}

bool EntryField::key(std::uint8_t key_code) {
  if (key_code == key_backspace) {
    if (text_.empty()) return false;
    text_.pop_back();
    draw();
    return true;
  }
  char c = static_cast<char>(key_code);
  c = text::upper(c);
  // A width of 10 takes 9 characters, keeping the cursor inside the field.
  if (!takes(kind_, c) || static_cast<int>(text_.size()) >= width_ - 1) return false;
  // Refuses leading and doubled blanks; a single trailing one can stand.
  if (c == ' ' && (text_.empty() || text_.back() == ' ')) return false;
  text_ += c;
  draw();
  return true;
}

void EntryField::text_set(std::string text) {
  text_ = std::move(text);
  if (static_cast<int>(text_.size()) > width_ - 1)
    text_.resize(static_cast<std::size_t>(width_ - 1));
  draw();
}

void EntryField::draw() const { text_put(row_, column_, width_, text_); }

void EntryField::cursor_here() const {
  // Converts to 0-based: column 5 with 3 characters gives 7.
  platform::machine().cursor_position_set(row_ - 1, column_ - 1 + static_cast<int>(text_.size()));
  cursor_show();
}

}  // namespace beeplo
