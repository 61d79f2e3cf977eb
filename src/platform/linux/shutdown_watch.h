// The shutdown watch: the thread that turns SIGTERM and SIGHUP, and the
// terminal going away, into the machine's shutdown request, and that ends
// the process as the signal would (the terminal given back) when a second
// signal comes a second or more after the first, or when the program still
// runs ten seconds after the request (or after the end of a command
// interpreter that ran meanwhile, as the program could not end while it
// ran).
#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "platform/linux/command_interpreter.h"
#include "platform/linux/descriptors.h"
#include "platform/machine.h"

namespace beeplo::platform {

class ShutdownWatch {
 public:
  // Starts the watch thread. `signal_fd` gives SIGTERM and SIGHUP as bytes;
  // `now` is the machine's clock; `request_shutdown` asks the program to
  // end (it is called once, on whichever thread learns of it first).
  ShutdownWatch(int signal_fd, std::function<Nanoseconds()> now,
                std::function<void()> request_shutdown,
                const CommandInterpreterRunner& interpreter);
  ~ShutdownWatch();
  ShutdownWatch(const ShutdownWatch&) = delete;
  ShutdownWatch& operator=(const ShutdownWatch&) = delete;

  // ---- Any thread: the terminal has gone away.
  void terminal_lost();

 private:
  void thread_main();
  void shutdown_ask(int signal_number, bool from_signal);
  // When a program asked to end that has not ended is ended by the signal;
  // -1 while nothing was asked.
  Nanoseconds deadline() const;

  const int signal_fd_;
  const std::function<Nanoseconds()> now_;
  const std::function<void()> request_shutdown_;
  const CommandInterpreterRunner& interpreter_;
  WakeEvent wake_;
  mutable std::mutex mutex_;
  // Guarded by mutex_: when the first request came (-1: none yet), its
  // signal, whether the watch is to end.
  Nanoseconds asked_at_ = -1;
  int signal_number_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace beeplo::platform
