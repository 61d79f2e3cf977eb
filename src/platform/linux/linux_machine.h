// The Linux machine: the program's PC on a Linux terminal.
//
// It is put together from pieces, each owning its thread and its state:
//  - the terminal presenter (terminal_presenter.h), whose thread owns the
//    terminal's screen and every ncurses call and draws the cells that
//    changed and the hardware cursor;
//  - the input reader (input_reader.h), whose thread reads the terminal,
//    decodes it into PC keys and delivers each as a keyboard interrupt;
//  - the tick source (tick_source.h), whose thread delivers the timer tick
//    every 65536/1193182 s on absolute deadlines;
//  - the shutdown watch (shutdown_watch.h), whose thread turns SIGTERM,
//    SIGHUP and the terminal going away into a shutdown request and ends a
//    process that does not end in time;
//  - the command-interpreter runner (command_interpreter.h), which runs the
//    interpreter on the program's own thread;
//  - the devices (machine_devices.h): sidetone, key lines, trace.
// The program's own thread runs the program logic and the waits.
//
// The terminal is taken (alternate screen, raw mode, no signals from keys)
// when the machine is built, given back when the program switches to the
// display mode it found at start and while the command interpreter runs,
// and given back at the latest when the machine is destroyed. A fatal
// signal, an uncaught exception or exit() gives it back as well
// (terminal_rescue.h).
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
  // std::runtime_error when there is no usable terminal. Installs itself as
  // the machine before its threads start (they deliver interrupts from
  // their first moment).
  explicit LinuxMachine(const DeviceOptions& devices = {});
  ~LinuxMachine() override;

  void console_beep() override;

  Nanoseconds now() const override;
  Nanoseconds timing_chain_slack() const override { return 2'000'000; }
  void timing_late(Nanoseconds lateness) override;
  void trace_note(std::string_view note) override;
  // SCHED_FIFO at up to realtime_priority where the system grants it
  // (RLIMIT_RTPRIO, as an audio group with a limits file gives, or the
  // capability), else the short slice (thread_priority.h), for the timing
  // thread and the key line's thread; traced when it changes.
  void timing_priority_set(bool on) override;
  static constexpr int realtime_priority = 20;

  // The sidetone, the key line devices and the trace (machine_devices.h).
  void tone_divisor_set(std::uint16_t divisor) override;
  void speaker_set(bool on) override;
  void modem_control_write(ComPort port, std::uint8_t value) override;
  std::uint8_t modem_status_read(ComPort port) override;
  std::optional<Nanoseconds> key_line_edge_time(ComPort port) const override;
  // The signals scheduled ahead and the band noise go with the sidetone.
  void signal_schedule(const KeyedSignal& signal) override;
  void signals_silence() override;
  void band_noise_set(std::optional<double> level_db) override;
  SoundOutput sound_output() const override;
  // At the end of the run: writes the WAV file and closes the sound output
  // and the trace. False, with a message, when the WAV file could not be
  // written.
  bool devices_finish(std::string& error);
  // After devices_finish: that the run went without the sound it asked
  // for, and what to do (MachineDevices::sound_notice); empty if not.
  std::string sound_notice() const;

  std::int64_t calendar_seconds() const override;
  bool file_update_shared(const std::string& path, std::size_t bytes_max,
                          const FileUpdate& update) override;
  std::optional<std::string> current_directory() const override;

 protected:
  // The graphics mode is shown by the presenter as sixel images or
  // character cells, and refused where the terminal shows neither.
  bool do_display_mode_set(DisplayMode mode) override;
  // The tone follows the key's edges from the thread that takes them.
  void do_key_sidetone_set(std::optional<ComPort> port) override;
  // Sleeps to a margin before the deadline and spins the rest; a long wait
  // notices a shutdown request between its pieces.
  void do_wait_until(Nanoseconds deadline) override;
  void do_idle_wait() override;
  // Sleeps on the idle waits' condition, which the key line's edges
  // reported by the drain (or the terminal's reader) also wake; a device
  // that reports none is read every millisecond.
  KeyLineWake do_key_line_wait(ComPort port, std::uint8_t status,
                               std::optional<Nanoseconds> deadline) override;
  // Runs $SHELL (or /bin/sh) on the terminal, which is given back for the
  // time it runs; its exit status (128 + n when killed by signal n, -1 when
  // it could not be started).
  int do_command_interpreter_run() override;
  // Gives the terminal back, prints the message on standard error and
  // aborts.
  [[noreturn]] void programming_error(const std::string& message) override;
  void screen_changed() override;
  void graphics_changed() override;
  void keyboard_room_made() override;
  void interrupt_delivered() override;
  void process_output_write(std::string_view text) override;
  void process_message_write(std::string_view line) override;

 private:
  // The terminal to someone else (the operator's screen, the interpreter),
  // and back to the program.
  void terminal_hand_over();
  void terminal_take_back();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace beeplo::platform
