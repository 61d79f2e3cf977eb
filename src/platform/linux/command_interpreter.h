// The command-interpreter runner: runs $SHELL (or /bin/sh) on the terminal
// for the program's thread, and tells the shutdown watch whether one runs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>

#include "platform/machine.h"

namespace beeplo::platform {

class CommandInterpreterRunner {
 public:
  // `now` is the machine's clock.
  CommandInterpreterRunner(int terminal_fd, std::function<Nanoseconds()> now)
      : terminal_fd_(terminal_fd), now_(std::move(now)) {}

  // ---- The program's thread. Runs the interpreter on the terminal and
  // waits for it: `hand_over` gives the terminal to it first, `take_back`
  // takes it back after. While it runs, Ctrl-C and Ctrl-\ are its own (the
  // program ignores SIGINT and SIGQUIT). Its exit status: 128 + n when it
  // was killed by signal n, -1 when it could not be started.
  int run(const std::function<void()>& hand_over, const std::function<void()>& take_back);

  // ---- Any thread.
  bool running() const { return running_.load(); }
  // Passes a signal on to the interpreter that runs, so that a request to
  // end reaches it and the program ends after it. It is kept, so an
  // interpreter that is being started (or starts later) gets it too.
  void signal_pass(int signal_number) const;
  // When the last interpreter ended on the machine's clock; -1 before.
  Nanoseconds ended_at() const { return ended_at_.load(); }

 private:
  const int terminal_fd_;
  const std::function<Nanoseconds()> now_;
  std::atomic<bool> running_{false};
  std::atomic<pid_t> child_{-1};
  mutable std::atomic<int> signal_passed_{0};
  std::atomic<Nanoseconds> ended_at_{-1};
};

}  // namespace beeplo::platform
