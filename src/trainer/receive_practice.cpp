/*
 * Runs the receiver in a loop inside one output pane. Each pass hands control to receive_run, and
 * the key found in morse.pending_key afterwards decides whether the loop ends, or goes round again
 * with or without an emptied pane.
 */
#include "trainer/receive_practice.h"

#include "machine/key_line.h"
#include "morse/morse_state.h"
#include "morse/receiver.h"
#include "screen/keyer_message.h"
#include "screen/output_pane.h"
#include "screen/screen.h"

namespace beeplo {

namespace {

constexpr std::uint8_t pending_escape = 27;
constexpr std::uint8_t pending_f1 = 187;
constexpr std::uint16_t first_wait_factor = 200;

void pane_clear() { pane_open(0, 2, 79, 24, attribute_normal, 1, 1); }

}  // namespace

void receive_practice() {
  screen_clear(attribute_normal);
  if (keyer_check() == 1) {
    keyer_message();
    return;
  }
  morse.receive_idle_factor = 15;
  screen_write(1, 1, attribute_inverse, " Escape = Back Menu                    ");
  screen_write(1, 40, attribute_inverse, "                       F1 = clearscreen ");
  pane_clear();
  // Cleared before the loop, since a 27 left from an earlier screen would end it before the
  // receiver ran once.
  morse.pending_key = 0;
  while (morse.pending_key != pending_escape) {
    if (morse.pending_key == pending_f1) pane_clear();
    receive_run(first_wait_factor, 1);
  }
}

}  // namespace beeplo
