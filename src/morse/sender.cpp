#include "morse/sender.h"

#include "machine/key_line.h"
#include "machine/loop_timing.h"
#include "machine/sounder.h"
#include "morse/morse_state.h"
#include "morse/tables.h"
#include "screen/keyboard.h"
#include "settings/settings.h"

namespace beeplo {

namespace {

constexpr std::uint8_t lines_dtr = platform::modem_control_dtr;
constexpr std::uint8_t lines_dtr_rts = platform::modem_control_dtr | platform::modem_control_rts;

// One element: tone and RTS on for `units`, then off for one unit. The tone
// is switched before the lines, both on and off.
void send_element(int units) {
  send_schedule_mark(true);
  tone_on();
  lines_set(lines_dtr_rts);
  for (int i = 0; i < units; ++i) morse_unit();
  send_schedule_mark(false);
  tone_off();
  lines_set(lines_dtr);
  morse_unit();
}

}  // namespace

void morse_unit() {
  // send_unit_factor loop units back to back: one wait of their whole
  // length keeps the same time with fewer wake-ups.
  busy_loop(static_cast<std::uint32_t>(settings.send_unit_factor) * settings.loop_speed,
            LoopStep::countdown);
  const std::uint8_t key = key_poll_fkeys();
  if (key != 0) morse.pending_key = key;
}

void send_dot() { send_element(1); }

void send_dash() { send_element(3); }

void char_gap() {
  const std::uint8_t extra = morse.extra_space;
  morse_unit();
  morse_unit();
  for (std::uint8_t i = 0; i < extra; ++i) morse_unit();
}

void word_gap() {
  char_gap();
  char_gap();
  char_gap();
}

void send_char(std::uint8_t c) {
  morse.pending_key = 0;
  if (c == ' ' || c == '\n' || c == '\r') {
    word_gap();
    return;
  }
  const std::uint8_t code = morse_code_of(c);
  if (code != 0) {
    int bit = 7;
    while ((code & (1u << bit)) == 0) --bit;  // the sentinel
    for (--bit; bit >= 0; --bit) {
      if ((code & (1u << bit)) != 0) {
        send_dash();
      } else {
        send_dot();
      }
    }
  }
  char_gap();
}

}  // namespace beeplo
