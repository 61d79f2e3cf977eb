// A small program that exercises the Linux machine directly, for the
// end-to-end tests: `machine_probe MODE`. Every mode ends, as the program
// does, by giving the operator's screen back when a shutdown is requested
// (SIGTERM), and then writes "PROBE DONE" to standard output.
#include <time.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/linux/linux_main.h"
#include "platform/machine.h"

namespace {

using beeplo::platform::InterruptsDisabled;
using beeplo::platform::Machine;
using beeplo::platform::machine;

// Set once by main before linux_machine_run is given probe, which takes no arguments and so reads
// the mode from here.
std::string mode;

void text_at(int row, int column, std::string_view text, std::uint8_t attribute = 0x07) {
  machine().display_text(row, column, attribute, text);
}

// Takes one key from the keyboard buffer; 0 when there is none.
std::uint16_t key_take() {
  // The test for empty and the pop must be one step, as the keyboard interrupt can change the
  // buffer between them.
  InterruptsDisabled disabled;
  auto& buffer = machine().keyboard_buffer();
  return buffer.empty() ? 0 : buffer.pop();
}

// Relies on 0 meaning no key. The guard in key_take is gone before idle_wait, so the interrupt
// that brings the key can run. A shutdown request leaves the loop as an exception.
std::uint16_t key_wait() {
  for (;;) {
    if (const std::uint16_t key = key_take()) return key;
    machine().idle_wait();
  }
}

// The scan codes the keyboard interrupt saw, in order.
std::uint8_t scans[256];
unsigned scan_count = 0;
// Records the code, then passes the interrupt on to the system routine, so that keys still reach
// the buffer key_wait reads. The count itself is not wrapped, only the index: code 257 overwrites
// scans[0].
void recording_keyboard_handler() {
  scans[scan_count++ % 256] = machine().keyboard_port_read();
  Machine::system_keyboard_routine();
}

void throwing_keyboard_handler() { throw std::runtime_error("keyboard handler failure"); }

void glyphs() {
  Machine& m = machine();
  m.cursor_type_set(0x3F20);
  for (int b = 0; b < 256; ++b) {
    // Rows 1 to 4 hold 64 characters each: 200 goes to row 1 + 3, column 8, which is cell 328.
    m.cell_write((1 + b / 64) * 80 + b % 64, {static_cast<std::uint8_t>(b), 0x07});
  }
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      // Background in the high four bits, foreground in the low: 1 and 14 give 0x1E, at row 7,
      // column 14.
      m.cell_write((6 + background) * 80 + foreground,
                   {'X', static_cast<std::uint8_t>(background << 4 | foreground)});
    }
  }
  m.cell_write(24 * 80 + 79, {'Z', 0x1F});  // the last cell
  text_at(20, 0, "READY");
  for (;;) m.idle_wait();
}

void keys() {
  Machine& m = machine();
  m.cursor_type_set(0x3F20);
  {
    InterruptsDisabled disabled;
    m.vector_set(beeplo::platform::Vector::keyboard, recording_keyboard_handler);
  }
  text_at(0, 0, "KEYS 0");
  for (unsigned shown = 0;;) {
    const std::uint16_t entry = key_wait();
    char line[40];
    unsigned scans_seen;
    {
      // The handler changes scan_count, so it is copied with interrupts off and the copy is used
      // from here on.
      InterruptsDisabled disabled;
      scans_seen = scan_count;
    }
    std::snprintf(line, sizeof line, "%02X %04X", scans[shown % 256], entry);
    // Rows 1 to 20 are used in turn; the 21st key overwrites row 1.
    text_at(1 + static_cast<int>(shown % 20), 0, line);
    ++shown;
    std::snprintf(line, sizeof line, "KEYS %u/%u", shown, scans_seen);
    text_at(0, 0, line);
  }
}

void cursor() {
  Machine& m = machine();
  m.cursor_position_set(2, 5);
  m.cursor_type_set(0x0607);
  text_at(0, 60, "STEP 0");
  // Holds this step on the screen until a key is sent, so each cursor state can be looked at by
  // itself.
  key_wait();
  m.cursor_type_set(0x3F20);
  text_at(0, 60, "STEP 1");
  key_wait();
  m.cursor_position_set(10, 40);
  m.cursor_type_set(0x0007);
  text_at(0, 60, "STEP 2");
  for (;;) m.idle_wait();
}

void busy() {
  Machine& m = machine();
  m.cursor_type_set(0x3F20);
  for (unsigned count = 0;; ++count) {
    text_at(0, 0, std::to_string(count));
    // The time is taken afresh each round, so a late round is not made up for.
    m.wait_until(m.now() + 1'000'000);
  }
}

void output() {
  Machine& m = machine();
  for (int column = 0; column < 80; ++column) m.cell_write(3 * 80 + column, {' ', 0x1E});
  m.cursor_position_set(3, 10);
  m.standard_output_write("HELLO");
  text_at(0, 0, "READY");
  key_wait();
}

void shell() {
  Machine& m = machine();
  text_at(0, 0, "READY");
  key_wait();
  const int status = m.command_interpreter_run();
  text_at(0, 0, "STATUS " + std::to_string(status));
  for (;;) m.idle_wait();
}

// A program that does not end when asked to.
void stubborn() {
  text_at(0, 0, "READY");
  for (;;) {
    try {
      machine().idle_wait();
    } catch (const beeplo::platform::ShutdownRequested&) {
      text_at(0, 0, "IGNORING");
      // 10 ms, so that the loop does not spin if idle_wait throws again at once.
      const timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
  }
}

// Modes that loop for ever come out through the ShutdownRequested catch, output by returning.
// Other exceptions are not caught here and skip the lines after the catch.
int probe() {
  Machine& m = machine();
  const auto start_mode = m.display_mode();
  m.display_mode_set(beeplo::platform::DisplayMode::text_80x25);
  try {
    if (mode == "glyphs") glyphs();
    if (mode == "keys") keys();
    if (mode == "cursor") cursor();
    if (mode == "busy") busy();
    if (mode == "output") output();
    if (mode == "shell") shell();
    if (mode == "stubborn") stubborn();
    if (mode == "throw") {
      text_at(0, 0, "READY");
      key_wait();
      throw std::runtime_error("probe failure");
    }
    if (mode == "wait-disabled") {
      text_at(0, 0, "READY");
      key_wait();
      // Still alive during the call below, so the wait is entered with interrupts disabled.
      const InterruptsDisabled disabled;
      m.idle_wait();
    }
    if (mode == "handler-throw") {
      {
        // The block ends the guard before the wait, or the throwing handler could not run.
        InterruptsDisabled disabled;
        m.vector_set(beeplo::platform::Vector::keyboard, throwing_keyboard_handler);
      }
      text_at(0, 0, "READY");
      for (;;) m.idle_wait();
    }
  } catch (const beeplo::platform::ShutdownRequested&) {
  }
  // The starting display mode comes back before anything is written to standard output below.
  m.display_mode_set(start_mode);
  if (mode == "keys") {
    unsigned seen = 0;
    {
      InterruptsDisabled disabled;
      seen = scan_count;
    }
    m.standard_output_write("KEYS SEEN " + std::to_string(seen) + "\n");
  }
  m.standard_output_write("PROBE DONE\n");
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: machine_probe MODE\n", stderr);
    return 2;
  }
  mode = argv[1];
  // The tests leave the system's sound alone.
  beeplo::platform::DeviceOptions devices;
  devices.audio.kind = beeplo::platform::AudioChoice::Kind::none;
  return beeplo::platform::linux_machine_run(probe, devices);
}
