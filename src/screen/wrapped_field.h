// A field of several rows the operator types a text into while the
// trainer goes on (an over to be keyed): letters in upper case, digits,
// blanks and the signs of an over, Backspace; the text wraps at its blanks
// and the rows show its tail. Once sent, the text stays shown until the
// next one is begun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace beeplo {

class WrappedField {
 public:
  // Rows from 1-based (`first_row`, `column`), each `width` cells; at most
  // `capacity` characters.
  WrappedField(int first_row, int column, int width, int rows, std::size_t capacity);

  // A typed key: true when the field took it (and changed). Blanks are
  // taken one at a time and not first.
  bool key(std::uint8_t key_code);
  const std::string& text() const { return text_; }
  // The text is sent: it is shown until the next key taken.
  void sent();

  void draw() const;
  // Puts the cursor after the text, as the lines are drawn, and shows it.
  void cursor_here() const;

 private:
  int first_row_;
  int column_;
  int width_;
  int rows_;
  std::size_t capacity_;
  std::string text_;
  std::string sent_;
};

}  // namespace beeplo
