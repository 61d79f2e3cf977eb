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

// Each element of a character's code in order (dash or dot); nothing for
// the code 0 of a character without one.
template <typename Element>
void code_elements(std::uint8_t code, Element&& element) {
  if (code == 0) return;
  int bit = 7;
  while ((code & (1u << bit)) == 0) --bit;  // the sentinel
  for (--bit; bit >= 0; --bit) element((code & (1u << bit)) != 0);
}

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
  code_elements(morse_code_of(c), [](bool dash) { dash ? send_dash() : send_dot(); });
  char_gap();
}

namespace {

void stretch_add(std::vector<KeyStretch>& out, bool on, int units) {
  if (!out.empty() && out.back().on == on) {
    out.back().units += units;
  } else {
    out.push_back({on, units});
  }
}

}  // namespace

void send_char_stretches(std::uint8_t c, std::uint8_t extra_space, std::vector<KeyStretch>& out) {
  const int gap = 2 + extra_space;
  if (c == ' ' || c == '\n' || c == '\r') {
    stretch_add(out, false, 3 * gap);
    return;
  }
  code_elements(morse_code_of(c), [&](bool dash) {
    stretch_add(out, true, dash ? 3 : 1);
    stretch_add(out, false, 1);
  });
  stretch_add(out, false, gap);
}

}  // namespace beeplo
