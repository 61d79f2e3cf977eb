#include "machine/key_line.h"

#include "machine/loop_timing.h"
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

std::uint8_t keyer_check() { return key_is_down(); }

}  // namespace beeplo
