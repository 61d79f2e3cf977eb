#include "trainer/text_entry.h"

#include <span>
#include <string>

#include "interrupt/interrupt_state.h"
#include "platform/machine.h"
#include "screen/edit_pane.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "trainer/trainer_state.h"

namespace beeplo {

void text_entry() {
  platform::Machine& m = platform::machine();
  screen_clear(attribute_normal);
  screen_write(1, 1, attribute_inverse, " Escape = Back to Menu                  ");
  screen_write(1, 40, attribute_inverse, std::string(41, ' ').c_str());
  EditPaneOpen page(0, 2, 79, 24, attribute_normal, attribute_inverse, edit_mode_page_editor);
  // The keys edit the page from the keyboard interrupt; Escape is the one
  // the main flow looks for.
  while (interrupts.last_key != key_escape) m.idle_wait();
  page.close();
  // No key can change the page any more.
  screen_read_block(0, 2, 79, 24, std::span(trainer.text_buffer).first(text_buffer_fill_end));
  trainer.practice_lesson = 0;
}

}  // namespace beeplo
