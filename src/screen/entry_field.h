// A field the operator types into while the trainer goes on (the stations
// keep calling, a call keeps sounding): letters in upper case, digits and
// the characters the field allows, Backspace, at most a number of
// characters. The hardware cursor stands after the text of the field that
// has the keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace beeplo {

class EntryField {
 public:
  enum class Kind {
    call,      // letters, digits, '/' and '?' (a part not copied)
    exchange,  // letters, digits and blanks
    report,    // digits, and N and T for cut nines and noughts
  };

  EntryField(int row, int column, int width, Kind kind);

  // A typed key: a character the field takes, or Backspace. True when the
  // field took it (and changed).
  bool key(std::uint8_t key_code);
  const std::string& text() const { return text_; }
  void text_set(std::string text);
  void clear() { text_set({}); }

  // Draws the text and blanks the rest of the field.
  void draw() const;
  // Puts the cursor after the text and shows it.
  void cursor_here() const;

 private:
  int row_;
  int column_;
  int width_;
  Kind kind_;
  std::string text_;
};

}  // namespace beeplo
