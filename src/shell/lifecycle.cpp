#include "shell/lifecycle.h"

#include "machine/hooks.h"
#include "machine/key_line.h"
#include "platform/machine.h"
#include "screen/screen.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "trainer/random_groups.h"

namespace beeplo {

namespace {
constexpr const char* operator_sign = "XJ9QZV";
}  // namespace

int program_run() {
  platform::Machine& m = platform::machine();
  const std::uint8_t start_mode = m.display_mode();

  m.cursor_position_set(0, 0);
  tick_delay(5);
  m.standard_output_write(operator_sign);
  random_seed(static_cast<std::uint16_t>(m.calendar_seconds() & 0xFF));
  settings_faults = 0;
  if (settings_path_build()) {
    settings_load();
    settings_validate();
    if (settings_faults != 0) {
      screen_clear(attribute_normal);
      settings_defaults();
      settings.loop_speed = calibrate_loop(84);
    }
  }
  lines_set(1);
  screen_init();
  hooks_install();
  m.display_mode_set(platform::video_mode_text_80x25);
  screen_clear(attribute_normal);
  cursor_hide();

  main_menu();

  hooks_remove();
  lines_set(0);
  screen_clear(attribute_normal);
  m.display_mode_set(start_mode);
  m.cursor_position_set(0, 0);
  m.standard_output_write(operator_sign);
  m.standard_output_write("\n");
  cursor_show();
  m.standard_output_write(settings_path);
  m.standard_output_write("\n");
  return settings_save() & 0xFF;
}

}  // namespace beeplo
