// The results window after the send practice, when the learner copied into
// the pad: what was sent lined up against the copy, the accuracy, each
// error as sent → copied and the characters to work on.
//
//   rows 5/6, 8/9, 11/12  the sent and the copied text lined up, 62 columns
//                         a row; a cell that differs in inverse, a missing
//                         character as a shaded cell; of a longer text
//                         three rows from the first error's, Up and Down
//                         move them (row 13 says which)
//   row 14                the accuracy and the lesson the practice counts as
//   rows 16 to 18         the errors, "S→H   TEST→(none)"
//   row 20                the characters to work on, the worst first
//   row 21                the course: the next lesson offered, or how far
//   row 22                what went wrong with the history's file, if anything
//   row 24                the keys: Enter or Esc back, H the history
//                         (trainer/history_screen.h), K the course's next
//                         step, W groups of the characters missed lately
#pragma once

#include <cstddef>

#include "trainer/copy_check.h"

namespace beeplo {

// After the send practice, with the pad closed: when the pad (screen rows
// 15 to 25) holds typed text (more than the end line's key), checks it against
// trainer.practice_sent and keeps the practice in the history (trainer/history_storage.h) and shows
// the results window until Enter or Escape (or K or W, which fill the
// practice text); with an empty pad it does nothing.
void copy_check_after_practice();

// The results window of a check, drawn over the whole screen, the lined-up
// text from its row `first_row`.
void copy_check_draw(const CopyCheck& check, std::size_t first_row = 0);

}  // namespace beeplo
