// The Linux machine: the program's PC on a Linux terminal.
//
// Threads:
//  - the program's own thread, which runs the program logic and the waits;
//  - the I/O thread, which owns the terminal and every ncurses call: it draws
//    the cells that changed since it last drew them, follows the hardware
//    cursor, decodes the terminal's input into PC keys and delivers each as
//    a keyboard interrupt, and handles SIGWINCH, SIGCONT, SIGTERM and SIGHUP;
//  - the tick thread, which delivers the timer tick every 65536/1193182 s on
//    absolute deadlines.
//
// The terminal is taken (alternate screen, raw mode, no signals from keys)
// when the machine is built, given back when the program switches to the
// display mode it found at start and while the command interpreter runs, and
// given back at the latest when the machine is destroyed. A fatal signal, an
// uncaught exception or exit() gives it back as well (terminal_rescue.h).
//
// SIGTERM and SIGHUP (and the terminal going away) ask the program to end
// through shutdown_request(): its waits then throw ShutdownRequested and the
// program runs its orderly shutdown. A second signal a second or more later,
// or a program that has not ended ten seconds after the request, ends the
// process as the signal would.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/linux/device_options.h"
#include "platform/machine.h"

namespace beeplo::platform {

// A device named in the options cannot be used (a trace or WAV file that
// cannot be created, a fifo that cannot be made).
class DeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LinuxMachine final : public Machine {
 public:
  // Opens the devices the options name (DeviceError when one cannot be
  // used), then takes the controlling terminal (or standard output or input
  // when they are terminals and there is no controlling terminal). Throws
  // std::runtime_error when there is no usable terminal.
  explicit LinuxMachine(const DeviceOptions& devices = {});
  ~LinuxMachine() override;

  void cursor_type_set(std::uint16_t cursor_type) override;
  void console_beep() override;

  Nanoseconds now() const override;
  Nanoseconds timing_chain_slack() const override { return 2'000'000; }

  // The sidetone, the key line devices and the trace (machine_devices.h).
  void tone_divisor_set(std::uint16_t divisor) override;
  void speaker_set(bool on) override;
  void modem_control_write(ComPort port, std::uint8_t value) override;
  std::uint8_t modem_status_read(ComPort port) override;
  // At the end of the run: writes the WAV file and closes the sound output
  // and the trace. False, with a message, when the WAV file could not be
  // written.
  bool devices_finish(std::string& error);

  std::int64_t calendar_seconds() const override;
  std::optional<std::string> current_directory() const override;
 protected:
  // The graphics mode is refused: this machine has no graphics screen.
  bool do_display_mode_set(DisplayMode mode) override;
  void do_wait_until(Nanoseconds deadline) override;
  void do_idle_wait() override;
  // Runs $SHELL (or /bin/sh) on the terminal, which is given back for the
  // time it runs; its exit status (128 + n when killed by signal n, -1 when
  // it could not be started).
  int do_command_interpreter_run() override;
  // Gives the terminal back, prints the message on standard error and
  // aborts.
  [[noreturn]] void programming_error(const std::string& message) override;
  void screen_changed() override;
  void interrupt_delivered() override;
  void process_output_write(std::string_view text) override;

 private:
  bool display_mode_switch(DisplayMode mode);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace beeplo::platform
