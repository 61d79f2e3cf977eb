// The key interface on the modem lines of the serial port in use: DTR held
// on while the program runs, RTS on for every sent element, the hand key
// read on CTS.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/loop_timing.h"
#include "platform/machine.h"

namespace beeplo {

// The 8250 registers of the two ports. The machine addresses a port by
// name; the addresses say which register every operation here stands for.
struct SerialPortRegisters {
  platform::ComPort port;
  std::uint16_t modem_control;
  std::uint16_t modem_status;
};
inline constexpr SerialPortRegisters com1_registers = {platform::ComPort::com1, 0x3FC, 0x3FE};
inline constexpr SerialPortRegisters com2_registers = {platform::ComPort::com2, 0x2FC, 0x2FE};

// The registers of the port that com_port selects: 1 is COM1, every other
// value COM2.
SerialPortRegisters port_registers_in_use();
platform::ComPort port_in_use();

// Writes value AND 0x1F to the modem control register of the port in use
// (1 = DTR, 3 = DTR and RTS, 0 = all lines off).
void lines_set(std::uint8_t value);
// The modem status register of the port in use, read once.
std::uint8_t modem_status_read();

// Whether a modem status reads the key down: CTS set, on a port that
// answers. A port that does not answer (0xFF: an adapter unplugged) reads
// as the key up, so that a screen that receives or records when it goes
// goes on with the key up: its keys work, the tone is off.
constexpr bool key_line_down(std::uint8_t modem_status) {
  return modem_status != platform::modem_status_absent &&
         (modem_status & platform::modem_status_cts) != 0;
}

// While one lives, the machine switches the sidetone itself on every edge
// of the key line of the port in use (Machine::key_sidetone_set), so the
// tone follows the key at once instead of at the next key sample; the
// loops' own tone switches confirm it. Made where a receiver, the recorder
// or a trainer's hand key opens; they nest, each giving back what it found.
class KeySidetone {
 public:
  KeySidetone();
  ~KeySidetone();
  KeySidetone(const KeySidetone&) = delete;
  KeySidetone& operator=(const KeySidetone&) = delete;

 private:
  std::optional<platform::ComPort> previous_;
  // The samples are timed at real-time priority where the system allows.
  TimingPriority priority_;
};

// One key sample, the receiver's unit of time: reads the key line once,
// then waits one key sample's counting loop of loop_speed steps. 1 when the
// key was down (key_line_down) at the start of the sample, else 0.
std::uint8_t key_is_down();

// A wait at the key, slept through: up to `most` key samples in which the
// key line reads up and, at each sample's end, `key_waiting` finds no key
// (a caller that polls the keyboard once a sample; nullptr: one that does
// not). Sleeps until a key-line edge, a key or the last of them
// (Machine::key_line_wait) and counts from the clock the samples that
// passed as such, from the start the next key sample would have; the next
// busy loop continues from the end of the last. So a loop of key samples
// that calls it before each sample counts the same samples as without it,
// and the sample that sees the key down, or whose end sees the key, runs
// as it would have. How many were slept through.
std::uint16_t key_samples_asleep(std::uint16_t most, bool (*key_waiting)());
// The same for samples of another length, such as the recorder's (a loop
// that reads the key line at each sample's start, waits `sample_length`
// on the busy loops' chain and then polls the keyboard).
std::uint16_t key_samples_asleep(std::uint16_t most, bool (*key_waiting)(),
                                 platform::Nanoseconds sample_length);

// The guard of the receiving screens: one key sample; 1 when the key line
// already reads down or the port does not answer, else 0.
// It draws nothing: a screen that finds 1 shows keyer_message (the screen
// toolkit's) and is not entered, the key line not read again.
std::uint8_t keyer_check();

}  // namespace beeplo
