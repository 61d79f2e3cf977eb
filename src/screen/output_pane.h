// The output pane: a rectangle of the screen into which a running loop
// writes characters one at a time, like a small teletype. Text runs left to
// right; a full line breaks at its last blank and carries the unfinished
// word to the next line (word wrap), or breaks at the edge; past the bottom
// line the pane scrolls up by one. A block after the last character marks
// where the next one goes.
//
// The pane keeps no text of its own: what it shows lives only in the screen
// cells, and its record is toolkit.output_pane (screen/toolkit_state.h).
#pragma once

#include <cstdint>

namespace beeplo {

// The cursor mark: the lower half block of code page 437.
inline constexpr std::uint8_t pane_cursor_mark = 0xDC;

// Fills the record, clears the rectangle (0-based, column first,
// inclusive) to blanks in the attribute and puts the cursor in its top-left
// cell, as one step that the keyboard interrupt cannot interleave with.
// Called again it simply starts over. A rectangle reaching past the screen
// is cut to it; one that holds no cell gives a pane that writes nothing.
void pane_open(int left, int top, int right, int bottom, std::uint16_t attribute,
               std::uint16_t cursor_flag, std::uint16_t wrap_flag);
// Writes one character (its low byte) at the cursor: CR starts a new line,
// other characters below 0x20 or above 0x7E are ignored (they only take the
// cursor mark away until the next character).
void pane_put(std::uint16_t character);

}  // namespace beeplo
