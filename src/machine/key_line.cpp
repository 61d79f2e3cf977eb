#include "machine/key_line.h"

#include <cmath>

#include "machine/loop_timing.h"
#include "settings/settings.h"

namespace beeplo {

SerialPortRegisters port_registers_in_use() {
  return settings.com_port == 1 ? com1_registers : com2_registers;
}

platform::ComPort port_in_use() { return port_registers_in_use().port; }

namespace {

// The sender's unit, for a paddle's keyer in the key line.
void send_unit_tell() {
  platform::machine().send_unit_set(
      std::llround(static_cast<double>(settings.send_unit_factor) * settings.loop_speed *
                   loop_step_ns(LoopStep::countdown)));
}

}  // namespace

void lines_set(std::uint8_t value) {
  send_unit_tell();
  platform::machine().modem_control_write(port_in_use(), value & 0x1F);
}

std::uint8_t modem_status_read() {
  send_unit_tell();
  return platform::machine().modem_status_read(port_in_use());
}

KeySidetone::KeySidetone() : previous_(platform::machine().key_sidetone()) {
  platform::machine().key_sidetone_set(port_in_use());
}

KeySidetone::~KeySidetone() { platform::machine().key_sidetone_set(previous_); }

namespace {

// One key sample; the modem status it read.
std::uint8_t key_sample() {
  const std::uint8_t status = modem_status_read();
  busy_loop(settings.loop_speed, LoopStep::key_sample);
  return status;
}

}  // namespace

std::uint8_t key_is_down() { return key_line_down(key_sample()) ? 1 : 0; }

std::uint8_t keyer_check() {
  const std::uint8_t status = key_sample();
  return key_line_down(status) || status == platform::modem_status_absent ? 1 : 0;
}

}  // namespace beeplo
