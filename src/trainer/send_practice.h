// The send practice: the practice text in trainer.text_buffer sent as Morse
// on the sidetone and RTS, each character echoed into the upper pane once it
// has been keyed, while the operator types freely in the lower pane (the
// edit pane). When the practice ends and the pad holds typed text, the copy
// check's results window comes before the trainer menu
// (trainer/copy_check_screen.h).
//
// Keys between characters: F1 pauses (F2 goes on, Escape leaves), F3 starts
// again from the beginning, F4 and F5 jump 500 characters forward and back,
// F6 and F7 open the send-speed and extra-space dialogs over the running
// screen, Escape goes back to the menu. Each jump and dialog leaves the
// marker "   *" in the echo; at the end of the text the end line waits for
// any key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "morse/keying.h"
#include "trainer/trainer_state.h"

namespace beeplo {

// How the send practice reads its text, byte by byte. A line feed counts as
// a blank and a byte above '[' is folded by clearing 0x20 and 0x80 (letters
// to upper case); the practice writes the folded byte back into the text.
// Of a run of blanks and CRs only the first is keyed (a word gap); a byte
// outside blank, CR and ',' to 'Z' is skipped (and ends a run).
struct PracticeReading {
  bool run = false;  // a blank or CR keyed: the rest of the run is skipped

  static std::uint8_t folded(std::uint8_t byte);
  // Whether a folded byte is keyed.
  bool keyed(std::uint8_t folded_byte);
};

// A text of any length keyed as the send practice keys its text, in Morse
// units at an extra space, without its waits: read as PracticeReading
// reads it, each character as send_char keys it. The text may come in
// pieces.
class PracticeKeying {
 public:
  explicit PracticeKeying(std::uint8_t extra_space) : extra_space_(extra_space) {}
  // Appends the keying of the text's next bytes to `out`.
  void add(std::string_view text, std::vector<KeyStretch>& out);
  // The characters keyed so far (word gaps among them).
  std::uint64_t keyed() const { return keyed_; }

 private:
  PracticeReading reading_;
  std::uint8_t extra_space_;
  std::uint64_t keyed_ = 0;
};

// The trainer menu's first item. An empty text_buffer shows the BUFFER
// EMPTY box and waits for a key; nothing is sent and the box is left for
// the menu to draw over. What is keyed goes into trainer.practice_sent.
void send_practice();

// The BUFFER EMPTY box over the screen, until a key; the box is left open.
// Also the disk menu's answer to saving an empty text.
void buffer_empty_box();

// The sending loop over a NUL-terminated text, echoing into an output pane
// over the rectangle (0-based, column first, inclusive) in the attribute.
// It changes the text as it goes: every LF it passes becomes a blank and
// every character it sends is left in its echoed form (letters in lower
// case). Returns at once after Escape, else after the end line's key.
void send_text(std::span<std::uint8_t, text_buffer_size> text, int left, int top, int right,
               int bottom, std::uint16_t attribute);

}  // namespace beeplo
