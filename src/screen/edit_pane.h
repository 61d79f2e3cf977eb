// The edit pane: a rectangle of the screen in which the operator types while
// the main flow does something else. It is edited entirely from the
// keyboard interrupt: while the pane has the keyboard (capture mode,
// screen/keyboard.h) the keyboard handler hands every key to edit_pane_key,
// which changes the pane's cells at once. The pane keeps no text of its
// own: the screen cells are the text, read out with screen_read_block once
// the pane is closed. The cursor is its cell's attribute, not a character.
//
// Two modes:
//  - 0, a typing pad: word wrap at the right edge, Enter starts a new line,
//    the pane scrolls up past the bottom row, Up and Down do nothing;
//  - 2, a page editor: the four arrows move the cursor, Enter and the right
//    edge go to the start of the next line, nothing scrolls, the bottom row
//    is the last one reached.
// In both, Backspace deletes left (pulling the rest of the row), Insert
// inserts a blank (the last column's character is lost), Delete clears the
// cursor's row, Escape hides the cursor until the next key; typing always
// overwrites.
//
// The record is toolkit.edit_pane (screen/toolkit_state.h).
#pragma once

#include <cstdint>
#include <span>

namespace beeplo {

inline constexpr std::uint16_t edit_mode_typing_pad = 0;
inline constexpr std::uint16_t edit_mode_page_editor = 2;

// Fills the record for the rectangle (0-based, column first, inclusive; cut
// to the screen), clears it to blanks in the text attribute with the cursor
// in its top-left cell, empties the one-key slot and gives the pane the
// keyboard; the clearing is one step with respect to the keyboard
// interrupt. Any mode but 2 is mode 0.
void edit_open(int left, int top, int right, int bottom, std::uint16_t text_attribute,
               std::uint16_t cursor_attribute, std::uint16_t mode);
// Takes the keyboard back from the pane; its cells stay as they are. Once
// it returns no key can change them any more.
void edit_close();

// An edit pane for the time of a scope: edit_open when made, edit_close
// when closed or when the scope ends, also when it is cut short.
class EditPaneOpen {
 public:
  EditPaneOpen(int left, int top, int right, int bottom, std::uint16_t text_attribute,
               std::uint16_t cursor_attribute, std::uint16_t mode) {
    edit_open(left, top, right, bottom, text_attribute, cursor_attribute, mode);
  }
  ~EditPaneOpen() { close(); }
  EditPaneOpen(const EditPaneOpen&) = delete;
  EditPaneOpen& operator=(const EditPaneOpen&) = delete;
  void close() {
    if (open_) edit_close();
    open_ = false;
  }

 private:
  bool open_ = true;
};

// Whether the pane's cells (open or last opened) are all blanks as they
// stand; taken with the keyboard interrupt held off.
bool edit_pane_blank();

// Edits the open pane with one key code; called by the keyboard handler in
// capture mode, also with 0 (which changes nothing).
void edit_pane_key(std::uint8_t key_code);

// The characters of a rectangle of the screen (0-based, column first,
// inclusive) as text: each row with all its blanks, rows separated by CR,
// the last one ended by NUL, so rows x (columns + 1) bytes. A buffer too
// small gets as much as fits, still ended by NUL in its last byte.
void screen_read_block(int left, int top, int right, int bottom, std::span<std::uint8_t> buffer);

}  // namespace beeplo
