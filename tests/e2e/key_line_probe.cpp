// The key line and the sounder of the program on the Linux machine, for the
// end-to-end tests: `key_line_probe MODE [beeplo's options]`.
//  - keyer: shows "READY n"; every key but Esc runs the keyer check and shows
//    "KEYER n: 0" or "KEYER n: 1"; Esc ends.
//  - send: sends the text of BEEPLO_SEND_TEXT (default "PARIS") at
//    send_unit_factor BEEPLO_SEND_FACTOR (default 10), then ends.
// Both run with loop_speed 380 on COM1, DTR up, hooks installed, as the
// program's screens do.
#include <cstdlib>
#include <string>

#include "machine/hooks.h"
#include "machine/key_line.h"
#include "machine/sounder.h"
#include "morse/sender.h"
#include "platform/linux/linux_main.h"
#include "screen/keyboard.h"
#include "screen/keyer_message.h"
#include "screen/screen.h"
#include "settings/settings.h"

namespace {

std::string mode;

void keyer() {
  for (int round = 1;; ++round) {
    beeplo::screen_write(1, 1, beeplo::attribute_normal,
                         ("READY " + std::to_string(round)).c_str());
    if (beeplo::key_wait() == 0x1B) return;
    const int down = beeplo::keyer_check();
    if (down == 1) beeplo::keyer_message();
    const std::string result = "KEYER " + std::to_string(round) + ": " + std::to_string(down);
    beeplo::screen_write(2, 1, beeplo::attribute_normal, result.c_str());
  }
}

void send() {
  const char* text = std::getenv("BEEPLO_SEND_TEXT");
  const char* factor = std::getenv("BEEPLO_SEND_FACTOR");
  beeplo::settings.send_unit_factor = static_cast<std::uint8_t>(factor ? std::atoi(factor) : 10);
  beeplo::screen_write(1, 1, beeplo::attribute_normal, "SENDING");
  beeplo::tone_set(beeplo::sidetone_divisor);
  for (const char* c = text ? text : "PARIS"; *c != '\0'; ++c) {
    beeplo::send_char(static_cast<std::uint8_t>(*c));
  }
}

int probe() {
  using namespace beeplo;
  platform::Machine& m = platform::machine();
  settings = settings_default_values;
  settings.loop_speed = 380;
  settings.com_port = 1;
  const auto start_mode = m.display_mode();
  lines_set(1);
  screen_init();
  hooks_install(keyboard_handler);
  m.display_mode_set(platform::DisplayMode::text_80x25);
  screen_clear(attribute_normal);
  try {
    if (mode == "keyer") keyer();
    if (mode == "send") send();
  } catch (const platform::ShutdownRequested&) {
  }
  hooks_remove();
  lines_set(0);
  m.display_mode_set(start_mode);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  mode = argv[1];
  argv[1] = argv[0];
  return beeplo::platform::linux_main(argc - 1, argv + 1, probe);
}
