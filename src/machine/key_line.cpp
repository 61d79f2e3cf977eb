#include "machine/key_line.h"

#include <algorithm>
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

std::uint16_t key_samples_asleep(std::uint16_t most, bool (*key_waiting)()) {
  return key_samples_asleep(most, key_waiting,
                            busy_loop_length(settings.loop_speed, LoopStep::key_sample));
}

std::uint16_t key_samples_asleep(std::uint16_t most, bool (*key_waiting)(),
                                 platform::Nanoseconds length) {
  platform::Machine& m = platform::machine();
  if (most == 0 || length <= 0) return 0;
  const platform::Nanoseconds start = busy_loop_start();
  // The samples from `start` that read up with no key at their end: those
  // before the one that sees the key down, and those whose end comes
  // before a key does.
  const platform::Nanoseconds all_end = start + most * length;
  platform::Nanoseconds down_end = all_end;
  platform::Nanoseconds key_end = all_end;
  std::uint8_t status = modem_status_read();
  if (key_line_down(status)) return 0;
  if (key_waiting != nullptr && key_waiting()) return 0;
  const auto samples_before = [&](platform::Nanoseconds time) {
    // The samples that start before `time`, at most `most`.
    const platform::Nanoseconds passed = std::max<platform::Nanoseconds>(time - start, 0);
    return std::min<platform::Nanoseconds>((passed + length - 1) / length, most);
  };
  for (;;) {
    const platform::Nanoseconds end = std::min(down_end, key_end);
    const platform::Machine::KeyLineWake wake = m.key_line_wait(port_in_use(), status, end);
    if (wake.status != status) {
      status = wake.status;
      // The first sample that starts at or after the edge reads it.
      down_end = key_line_down(status) ? start + samples_before(wake.time) * length : all_end;
    }
    if (key_waiting != nullptr && key_end == all_end && key_waiting()) {
      // The first sample whose end comes at or after the key takes it.
      key_end = start + std::max<platform::Nanoseconds>(samples_before(wake.time) - 1, 0) * length;
    }
    if (m.now() >= std::min(down_end, key_end)) break;
  }
  // The sample that follows starts there: at once (a key-down, a deadline)
  // or passed (a key came during the sample before, whose end takes it).
  const platform::Nanoseconds end = std::min(down_end, key_end);
  busy_loop_resume(end);
  return static_cast<std::uint16_t>((end - start) / length);
}

std::uint8_t key_is_down() { return key_line_down(key_sample()) ? 1 : 0; }

std::uint8_t keyer_check() {
  const std::uint8_t status = key_sample();
  return key_line_down(status) || status == platform::modem_status_absent ? 1 : 0;
}

}  // namespace beeplo
