#include "shell/main_menu.h"

#include "platform/machine.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace beeplo {

// Stands in for the full main menu until the menus exist: it shows the
// program's frame and title and returns on Esc, which stands for the
// confirmed exit.
void main_menu() {
  window_open(0, 0, 79, 24, attribute_normal, attribute_inverse);
  window_separator(3);
  window_separator(22);
  screen_write(3, 21, attribute_normal, "^* * * *   B E  -  E P  -  L O   * * * *~");
  screen_write(13, 31, attribute_normal, "^Esc~ - exit program");
  platform::Machine& m = platform::machine();
  for (;;) {
    const std::uint8_t c = m.console_read();
    if (c == 0) {
      m.console_read();
      continue;
    }
    if (c == 0x1B) return;
  }
}

}  // namespace beeplo
