/*
 * Overlays a fixed error message until a key is pressed; window_open counts cells from 0 and
 * screen_write from 1.
 */
#include "screen/keyer_message.h"

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace beeplo {

void keyer_message() {
  window_open(20, 5, 59, 13, attribute_normal, attribute_inverse);
  screen_write(9, 24, attribute_normal, "^* * * KEYDOWN OR PORT ERROR * * *~");
  screen_write(11, 37, attribute_normal, "< KEY >");
  key_wait();
  window_close();
}

}  // namespace beeplo
