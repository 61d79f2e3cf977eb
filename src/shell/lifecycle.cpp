#include "shell/lifecycle.h"

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "machine/key_line.h"
#include "machine/sounder.h"
#include "platform/machine.h"
#include "platform/printable.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "settings/settings.h"
#include "shell/main_menu.h"
#include "trainer/random_groups.h"

namespace beeplo {

namespace {
constexpr const char* operator_sign = "XJ9QZV";
}  // namespace

namespace {

// Start-up: takes the machine over, in this order.
void start_up() {
  platform::Machine& m = platform::machine();
  m.cursor_position_set(0, 0);
  tick_delay(5);
  m.standard_output_write(operator_sign);
  random_seed(static_cast<std::uint16_t>(m.seed_base() & 0xFF));
  settings.settings_faults = 0;
  if (settings_path_build()) {
    settings_load();
    settings_validate();
    if (settings.settings_faults != 0) {
      screen_clear(attribute_normal);
      settings_defaults();
      // The operator sees what the pause of about 4.6 s is.
      window_open(20, 5, 59, 9, attribute_normal, attribute_inverse);
      screen_write(8, 25, attribute_normal, "* * CALCULATING  CLOCK SPEED * *");
      settings.loop_speed = calibrate_loop(calibration_ticks);
      window_close();
    }
  }
  lines_set(1);
  screen_init();
  hooks_install(keyboard_handler);
  m.display_mode_set(platform::DisplayMode::text_80x25);
  screen_clear(attribute_normal);
  cursor_hide();
}

// Says that the settings were not saved, why, and what to do.
void settings_unsaved_tell() {
  platform::Machine& m = platform::machine();
  if (settings.settings_path.empty() || settings.settings_path.front() != '/') {
    m.message_write(
        "the settings were not saved: the name of the current folder could not be found (run "
        "beeplo in a folder whose whole name can be read)");
    return;
  }
  m.message_write("the settings were not saved to " + settings.settings_path + ": " +
                  m.file_replace_failure() +
                  " (make that a file that may be written, in a folder that may be written, for "
                  "the next run to keep them)");
}

// Shutdown: gives everything back and writes the settings file last; the
// exit status. The settings file's name is the last line of a run that
// saved them; one that could not says so instead.
int shut_down(platform::DisplayMode start_mode) {
  platform::Machine& m = platform::machine();
  if (interrupts.hooks_installed == 1) hooks_remove();
  lines_set(0);
  screen_clear(attribute_normal);
  m.display_mode_set(start_mode);
  m.cursor_position_set(0, 0);
  m.standard_output_write(operator_sign);
  m.standard_output_write("\n");
  cursor_show();
  const int status = settings_save() & 0xFF;
  if (status == 0) {
    m.standard_output_write(platform::printable(settings.settings_path));
    m.standard_output_write("\n");
  } else {
    settings_unsaved_tell();
  }
  return status;
}

}  // namespace

int program_run() {
  const platform::DisplayMode start_mode = platform::machine().display_mode();
  // The operator's system may ask the program to end (a signal) at any
  // wait: that ends the run as a confirmed exit does, and the shutdown runs
  // in full. During start-up the settings saved are those known so far.
  try {
    start_up();
    main_menu();
  } catch (const platform::ShutdownRequested&) {
    // Cut short wherever it waited: in the middle of an element sent, or
    // with the key held down while receiving or recording, the tone is on.
    tone_off();
  }
  return shut_down(start_mode);
}

}  // namespace beeplo
