#include "machine/key_line.h"

#include "machine/loop_timing.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "settings/settings.h"

namespace beeplo {

SerialPortRegisters port_registers_in_use() {
  return settings.com_port == 1 ? com1_registers : com2_registers;
}

platform::ComPort port_in_use() { return port_registers_in_use().port; }

void lines_set(std::uint8_t value) {
  platform::machine().modem_control_write(port_in_use(), value & 0x1F);
}

std::uint8_t modem_status_read() { return platform::machine().modem_status_read(port_in_use()); }

std::uint8_t key_is_down() {
  const std::uint8_t down = (modem_status_read() & platform::modem_status_cts) != 0 ? 1 : 0;
  busy_loop(settings.loop_speed, LoopStep::key_sample);
  return down;
}

std::uint8_t keyer_check() {
  if (key_is_down() == 0) return 0;
  window_open(20, 5, 59, 13, attribute_normal, attribute_inverse);
  screen_write(9, 24, attribute_normal, "^* * * KEYDOWN OR PORT ERROR * * *~");
  screen_write(11, 37, attribute_normal, "< KEY >");
  key_wait();
  window_close();
  return 1;
}

}  // namespace beeplo
