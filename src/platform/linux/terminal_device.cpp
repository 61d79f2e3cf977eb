/*
 * Takes a descriptor of its own for the terminal and records the settings once; they go back only
 * when settings_restore is called, not on destruction.
 */
#include "platform/linux/terminal_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace beeplo::platform {

namespace {

int terminal_open() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  for (const int standard : {STDOUT_FILENO, STDIN_FILENO}) {
    // A duplicate, numbered 3 or higher, so that closing it leaves the standard stream open.
    if (isatty(standard)) return fcntl(standard, F_DUPFD_CLOEXEC, 3);
  }
  return -1;
}

}  // namespace

TerminalDevice::TerminalDevice() : fd_(terminal_open()) {
  // errno is what the last failed call in terminal_open left, so no other call may come between.
  if (fd_.get() < 0 && (errno == EMFILE || errno == ENFILE)) {
    start_failure_throw("the terminal", errno);
  }
  if (fd_.get() < 0 || tcgetattr(fd_.get(), &settings_) != 0) {
    throw std::runtime_error("this program needs a terminal");
  }
}

// TCSADRAIN lets output already written go out before the settings change.
void TerminalDevice::settings_restore() const { tcsetattr(fd_.get(), TCSADRAIN, &settings_); }

}  // namespace beeplo::platform
