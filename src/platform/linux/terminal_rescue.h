// Giving the terminal back on every way out of the process, and the
// process's signals while the Linux machine runs.
//
// While the program has the terminal, the rescue holds what it takes to give
// it back without any library: the bytes that leave the full-screen mode
// (alternate screen, attributes, cursor visibility and shape) and the
// terminal settings found at start. A fatal signal, an uncaught exception
// (std::terminate) and exit() all run it before the process ends.
#pragma once

#include <termios.h>

#include <array>
#include <csignal>
#include <string_view>

namespace beeplo::platform {

// The program has the terminal: remember how to give it back.
void terminal_rescue_arm(int terminal_fd, const termios& settings, std::string_view leave_sequence);
// The terminal has been given back in order.
void terminal_rescue_disarm();
// Gives the terminal back if the program still has it. Async-signal-safe.
void terminal_rescue_run() noexcept;

// The signals that end the program as its exit does (the settings saved):
// a request to end. In the program's screen Ctrl-C and Ctrl-\ are keys, so
// SIGINT and SIGQUIT come only from kill.
inline constexpr std::array<int, 4> shutdown_signals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Signals while the machine runs. SIGWINCH and SIGCONT are written as one
// byte each (the signal number) to `terminal_notify_fd`, the
// shutdown_signals to `shutdown_notify_fd`; fatal signals (SIGSEGV,
// SIGABRT, ...) give the terminal back and then take their default action;
// SIGPIPE, SIGXFSZ and SIGTSTP are ignored (a closed standard output, or a
// file that reaches the size limit, shows as a failed write; the terminal
// sends no Ctrl-Z). Also installs the std::terminate and exit() rescue.
void process_signals_install(int terminal_notify_fd, int shutdown_notify_fd);
// Puts the signal dispositions back as they were, except SIGTERM and
// SIGHUP: they stay ignored until the process ends, so that a request that
// comes while the program ends (its settings saved) cannot end it
// otherwise.
void process_signals_remove();

// The process's signals for the lifetime of an object.
class ProcessSignals {
 public:
  ProcessSignals(int terminal_notify_fd, int shutdown_notify_fd) {
    process_signals_install(terminal_notify_fd, shutdown_notify_fd);
  }
  ~ProcessSignals() { process_signals_remove(); }
  ProcessSignals(const ProcessSignals&) = delete;
  ProcessSignals& operator=(const ProcessSignals&) = delete;
};
// Gives the terminal back and ends the process as the signal's default
// action would.
[[noreturn]] void die_by_signal(int signal_number);

}  // namespace beeplo::platform
