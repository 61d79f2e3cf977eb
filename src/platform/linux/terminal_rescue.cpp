/*
 * Puts the terminal back when the process exits, terminates or gets one of the fatal signals, and
 * turns terminal and shutdown signals into bytes on two descriptors. Arming stores the descriptor,
 * settings and leave sequence in one static record; the exit, terminate and fatal signal paths all
 * reach terminal_rescue_run, which uses that record at most once per arming. Installing saves the
 * earlier action of each signal, and removal puts these back except for the shutdown signals.
 */
#include "platform/linux/terminal_rescue.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace beeplo::platform {

namespace {

// What the rescue needs, kept where a signal handler can read it.
struct Rescue {
  std::atomic<bool> armed{false};
  int fd = -1;
  termios settings{};
  std::array<char, 512> sequence{};
  std::size_t sequence_length = 0;
};
Rescue rescue;

std::atomic<int> terminal_notify{-1};
std::atomic<int> shutdown_notify{-1};

constexpr std::array<int, 2> terminal_signals = {SIGWINCH, SIGCONT};
constexpr std::array<int, 11> fatal_signals = {SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE, SIGSEGV,
                                               SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGSYS};
constexpr std::array<int, 3> ignored_signals = {SIGPIPE, SIGTSTP, SIGXFSZ};

struct SavedAction {
  int signal_number;
  struct sigaction action;
};
// One slot for each signal installed. The install lambda fills the slots without a bounds check,
// so a new signal list must be added to this sum too.
std::array<SavedAction, terminal_signals.size() + shutdown_signals.size() + fatal_signals.size() +
                            ignored_signals.size()>
    saved_actions{};
bool installed = false;
std::terminate_handler previous_terminate = nullptr;

void write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void notify_handler(int signal_number) {
  // The write may change errno, which the interrupted code may be about to read.
  const int saved_errno = errno;
  const bool terminal = signal_number == SIGWINCH || signal_number == SIGCONT;
  const int fd = terminal ? terminal_notify.load() : shutdown_notify.load();
  if (fd >= 0) {
    const auto byte = static_cast<char>(signal_number);
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void fatal_handler(int signal_number) { die_by_signal(signal_number); }

void terminate_handler() {
  terminal_rescue_run();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

void exit_handler() { terminal_rescue_run(); }

}  // namespace

void terminal_rescue_arm(int terminal_fd, const termios& settings,
                         std::string_view leave_sequence) {
  // Disarmed while the fields change, so that a signal arriving halfway finds nothing to do
  // instead of a mixed record.
  rescue.armed.store(false);
  rescue.fd = terminal_fd;
  rescue.settings = settings;
  // A sequence longer than the buffer is cut: of 600 bytes the first 512 are kept.
  rescue.sequence_length = std::min(leave_sequence.size(), rescue.sequence.size());
  std::memcpy(rescue.sequence.data(), leave_sequence.data(), rescue.sequence_length);
  rescue.armed.store(true);
}

void terminal_rescue_disarm() { rescue.armed.store(false); }

void terminal_rescue_run() noexcept {
  // The exchange lets one caller through. After std::terminate has run the rescue, the SIGABRT
  // from abort comes here again and returns at once.
  if (!rescue.armed.exchange(false)) return;
  write_all(rescue.fd, rescue.sequence.data(), rescue.sequence_length);
  tcsetattr(rescue.fd, TCSADRAIN, &rescue.settings);
}

void process_signals_install(int terminal_notify_fd, int shutdown_notify_fd) {
  terminal_notify.store(terminal_notify_fd);
  shutdown_notify.store(shutdown_notify_fd);
  // A later call changes only the descriptors; installing twice would save our own handlers as the
  // earlier actions.
  if (installed) return;
  installed = true;
  std::size_t slot = 0;
  auto install = [&slot](int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    saved_actions[slot].signal_number = signal_number;
    sigaction(signal_number, &action, &saved_actions[slot].action);
    ++slot;
  };
  for (const int s : terminal_signals) install(s, notify_handler, SA_RESTART);
  for (const int s : shutdown_signals) install(s, notify_handler, SA_RESTART);
  // With the action reset and the signal left unblocked, a second fault of the same kind inside
  // the handler ends the process instead of looping.
  for (const int s : fatal_signals) install(s, fatal_handler, SA_RESETHAND | SA_NODEFER);
  for (const int s : ignored_signals) install(s, SIG_IGN, 0);
  previous_terminate = std::set_terminate(terminate_handler);
  static bool exit_handler_registered = false;
  if (!exit_handler_registered) {
    exit_handler_registered = true;
    std::atexit(exit_handler);
  }
}

void process_signals_remove() {
  if (!installed) return;
  installed = false;
  for (const SavedAction& saved : saved_actions) {
    const bool shutdown = std::find(shutdown_signals.begin(), shutdown_signals.end(),
                                    saved.signal_number) != shutdown_signals.end();
    // A shutdown signal that comes after removal is ignored and does not cut the remaining work
    // short.
    if (shutdown) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(saved.signal_number, &ignore, nullptr);
    } else {
      sigaction(saved.signal_number, &saved.action, nullptr);
    }
  }
  std::set_terminate(previous_terminate);
  terminal_notify.store(-1);
  shutdown_notify.store(-1);
}

// Raises the signal again under its default action, so that the parent sees a death by that
// signal. Should raise return, the exit status tells it: 139 for signal 11.
void die_by_signal(int signal_number) {
  terminal_rescue_run();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

}  // namespace beeplo::platform
