/*
 * Runs a thread that polls a wake event and a signal descriptor, and turns the first signal or the
 * loss of the terminal into one shutdown request. That request starts a grace period, after which
 * the thread ends the process by the recorded signal unless a command interpreter is running. The
 * request's time and signal number are shared between threads under a mutex.
 */
#include "platform/linux/shutdown_watch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/linux/terminal_rescue.h"

namespace beeplo::platform {

namespace {

constexpr Nanoseconds shutdown_grace = 10'000'000'000;
constexpr Nanoseconds repeated_signal_gap = 1'000'000'000;
// While a command interpreter holds the end back, the watch looks again
// this often.
constexpr Nanoseconds interpreter_check = 1'000'000'000;

}  // namespace

ShutdownWatch::ShutdownWatch(int signal_fd, std::function<Nanoseconds()> now,
                             std::function<void()> request_shutdown,
                             const CommandInterpreterRunner& interpreter)
    : signal_fd_(signal_fd),
      now_(std::move(now)),
      request_shutdown_(std::move(request_shutdown)),
      interpreter_(interpreter) {
  thread_ = std::thread([this] { thread_main(); });
}

ShutdownWatch::~ShutdownWatch() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // Comes after stop_ is set, since the thread looks at the flag only once this event is ready.
  wake_.wake();
  thread_.join();
}

void ShutdownWatch::terminal_lost() { shutdown_ask(SIGHUP, false); }

Nanoseconds ShutdownWatch::deadline() const {
  const std::lock_guard lock(mutex_);
  if (asked_at_ < 0) return -1;
  // An interpreter that ends after the request starts the ten seconds afresh: asked at 5 s and
  // ended at 30 s, the deadline is 40 s.
  return std::max(asked_at_, interpreter_.ended_at()) + shutdown_grace;
}

void ShutdownWatch::shutdown_ask(int signal_number, bool from_signal) {
  const Nanoseconds t = now_();
  {
    const std::lock_guard lock(mutex_);
    if (asked_at_ >= 0) {
      // The gap counts from the first request: a signal 0.4 s later is dropped, one 1.2 s later
      // ends the process, and a lost terminal never does.
      if (from_signal && t - asked_at_ >= repeated_signal_gap) die_by_signal(signal_number);
      return;
    }
    asked_at_ = t;
    signal_number_ = signal_number;
  }
  // A shell that runs ends first; the program ends after it.
  if (signal_number == SIGTERM || signal_number == SIGHUP) interpreter_.signal_pass(signal_number);
  request_shutdown_();
  wake_.wake();  // the grace is counted from now on
}

void ShutdownWatch::thread_main() {
  pthread_setname_np(pthread_self(), "shutdown");
  for (;;) {
    int timeout_ms = -1;
    if (const Nanoseconds end = deadline(); end >= 0) {
      const Nanoseconds left = std::max<Nanoseconds>(end - now_(), 0);
      // Rounded up, so that a last fraction of a millisecond is slept through and does not become
      // a timeout of 0.
      timeout_ms = static_cast<int>((std::min(left, interpreter_check) + 999'999) / 1'000'000);
    }
    std::array<pollfd, 2> fds{};
    fds[0] = {wake_.fd(), POLLIN, 0};
    fds[1] = {signal_fd_, POLLIN, 0};
    const int ready = poll(fds.data(), fds.size(), timeout_ms);
    if (ready < 0 && errno != EINTR && errno != EAGAIN) return;
    if (fds[0].revents != 0) {
      wake_.clear();
      const std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    if (fds[1].revents != 0) {
      std::array<std::uint8_t, 64> numbers{};
      const ssize_t n = read(signal_fd_, numbers.data(), numbers.size());
      // A failed read gives -1, and the loop then does nothing.
      for (ssize_t i = 0; i < n; ++i) shutdown_ask(numbers[static_cast<std::size_t>(i)], true);
    }
    const Nanoseconds end = deadline();
    if (end >= 0 && now_() >= end && !interpreter_.running()) {
      int signal_number;
      {
        const std::lock_guard lock(mutex_);
        signal_number = signal_number_;
      }
      die_by_signal(signal_number);
    }
  }
}

}  // namespace beeplo::platform
