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

#include "platform/machine.h"

namespace beeplo::platform {

class LinuxMachine final : public Machine {
 public:
  // Takes the controlling terminal (or standard output or input when they
  // are terminals and there is no controlling terminal). Throws
  // std::runtime_error when there is no usable terminal.
  LinuxMachine();
  ~LinuxMachine() override;

  void cursor_type_set(std::uint16_t cursor_type) override;
  // The graphics mode is refused: this machine has no graphics screen.
  bool display_mode_set(std::uint8_t mode) override;
  void console_beep() override;

  Nanoseconds now() const override;
  void wait_until(Nanoseconds deadline) override;
  void idle_wait() override;
  Nanoseconds timing_chain_slack() const override { return 2'000'000; }

  // No sound and no serial ports yet: the key reads as up.
  void tone_divisor_set(std::uint16_t) override {}
  void speaker_set(bool) override {}
  void modem_control_write(ComPort, std::uint8_t) override {}
  std::uint8_t modem_status_read(ComPort) override { return 0; }

  std::int64_t calendar_seconds() const override;
  std::optional<std::string> current_directory() const override;
  // Runs $SHELL (or /bin/sh) on the terminal, which is given back for the
  // time it runs; its exit status (128 + n when killed by signal n, -1 when
  // it could not be started).
  int command_interpreter_run() override;

 protected:
  void screen_changed() override;
  void interrupt_delivered() override;
  void process_output_write(std::string_view text) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace beeplo::platform
