#include "shell/setup_screens.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "machine/key_line.h"
#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "settings/settings.h"

namespace beeplo {

void speed_correction() {
  window_open(20, 8, 60, 14, attribute_normal, attribute_inverse);
  platform::Machine& m = platform::machine();
  m.cursor_position_set(11 - 1, 30 - 1);
  // A speed above 32767 shows as the negative number that would type it.
  char text[32];
  std::snprintf(text, sizeof text, "Old Loop Speed: %i",
                static_cast<int>(static_cast<std::int16_t>(settings.loop_speed)));
  m.standard_output_write(text);
  const std::int16_t speed = number_prompt(13, 30, "New Loop Speed: ");
  if (speed != 0) settings.loop_speed = static_cast<std::uint16_t>(speed);
}

void program_info() {
  window_open(20, 4, 59, 22, attribute_normal, attribute_inverse);
  struct Text {
    int row;
    int column;
    const char* text;
  };
  // Rows 14 to 19 are the wiring along column 31: DTR through the 10 k
  // resistor to the key, the key's other side to CTS, and the 22 nF
  // debounce capacitor from CTS to GND (code page 437 box characters).
  const Text texts[] = {
      {7, 27, "Amstrad PPC640, CGA Screen"},
      {9, 27, settings.com_port == 1 ? "Port =  COM 1" : "Port =  COM 2"},
      {10, 27, "DTR  =  Program Ready"},
      {11, 27, "RTS  =  Digital out"},
      {12, 27, "CTS  =  Key in (debounced !!)"},
      {14, 27, "DTR"},
      {14, 31, "\xBF"},
      {15, 31, "\xDB"},
      {15, 33, "10 k"},
      {16, 30, "key     (+ = keydown)"},
      {17, 27, "CTS"},
      {17, 31, "\xD9"},
      {18, 31, "= 22 nF (debounce C)"},
      {19, 27, "GND"},
      {19, 31, "\xD9"},
      {21, 38, "< Key >"},
  };
  for (const Text& t : texts) screen_write(t.row, t.column, attribute_normal, t.text);
  key_wait();
  window_close();
}

void port_menu() {
  lines_set(0);
  window_open(25, 5, 35, 11, attribute_normal, attribute_normal);
  static constexpr std::array<const char*, 2> ports = {"Com ^1~", "Com ^2~"};
  screen_write(8, 29, attribute_normal, ports[0]);
  screen_write(10, 29, attribute_normal, ports[1]);
  menu_hotkeys_of(ports);
  const std::int16_t choice = menu_select(8, 28, 7, 2, 2, settings.com_port, attribute_inverse);
  if (choice == 1 || choice == 2) settings.com_port = static_cast<std::uint8_t>(choice);
  lines_set(1);
  window_close();
}

}  // namespace beeplo
