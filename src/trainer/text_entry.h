// The text entry: the practice text typed on a page editor. The edit pane
// in mode 2 covers rows 3 to 25 and starts empty; the keyboard interrupt
// does all the editing, the main flow only waits for Escape. Then the 23
// rows of 80 characters, each with its trailing blanks and separated by
// single CRs, become trainer.text_buffer: 1862 characters, also when
// nothing was typed.
#pragma once

namespace beeplo {

// The trainer menu's fourth item.
void text_entry();

}  // namespace beeplo
