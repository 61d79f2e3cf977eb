// A small program that shows the key code of every key the program's own
// key readers get, for the end-to-end tests: `key_codes_probe MODE`, with
// MODE "console" (key_wait on the keyboard buffer) or "capture" (key_poll on
// the one-key slot that the keyboard handler fills). It ends on a shutdown
// request (SIGTERM) and then writes "PROBE DONE" to standard output.
#include <cstdio>
#include <string>

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "platform/linux/linux_main.h"
#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace {

using beeplo::platform::machine;

bool capture = false;

std::uint16_t next_key() {
  if (!capture) return beeplo::key_wait();
  for (;;) {
    if (const std::uint16_t k = beeplo::key_poll()) return k;
    machine().idle_wait();
  }
}

int probe() {
  beeplo::platform::Machine& m = machine();
  const auto start_mode = m.display_mode();
  beeplo::screen_init();
  beeplo::hooks_install(beeplo::keyboard_handler);
  m.display_mode_set(beeplo::platform::DisplayMode::text_80x25);
  beeplo::screen_clear(beeplo::attribute_normal);
  beeplo::interrupts.edit_capture = capture ? 1 : 0;
  beeplo::screen_write(1, 1, beeplo::attribute_normal, "CODES 0");
  try {
    for (unsigned n = 1;; ++n) {
      const std::uint16_t k = next_key();
      char line[40];
      std::snprintf(line, sizeof line, "%02X", k);
      beeplo::screen_write(2 + static_cast<int>((n - 1) % 20), 1, beeplo::attribute_normal, line);
      std::snprintf(line, sizeof line, "CODES %u", n);
      beeplo::screen_write(1, 1, beeplo::attribute_normal, line);
    }
  } catch (const beeplo::platform::ShutdownRequested&) {
  }
  beeplo::hooks_remove();
  m.display_mode_set(start_mode);
  m.standard_output_write("PROBE DONE\n");
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  const bool keyboard = argc == 3 && std::string(argv[2]) == "keyboard";
  if ((argc != 2 && !keyboard) ||
      (std::string(argv[1]) != "console" && std::string(argv[1]) != "capture")) {
    std::fputs("usage: key_codes_probe console|capture [keyboard]\n", stderr);
    return 2;
  }
  capture = std::string(argv[1]) == "capture";
  // The tests leave the system's sound alone.
  beeplo::platform::DeviceOptions devices;
  devices.audio.kind = beeplo::platform::AudioChoice::Kind::none;
  // COM1 the keyboard's right Ctrl: the terminal speaks the keyboard
  // protocol.
  if (keyboard) devices.com1 = {beeplo::platform::ComDeviceChoice::Kind::keyboard, "", 57448};
  return beeplo::platform::linux_machine_run(probe, devices);
}
