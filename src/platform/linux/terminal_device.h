// The terminal the Linux machine runs on, and its settings as found.
#pragma once

#include <termios.h>

#include "platform/linux/descriptors.h"

namespace beeplo::platform {

class TerminalDevice {
 public:
  // Opens the controlling terminal (/dev/tty), or standard output or input
  // when there is none and they are terminals, and keeps its settings.
  // std::runtime_error when there is no terminal.
  TerminalDevice();

  int fd() const { return fd_.get(); }
  const termios& settings_at_start() const { return settings_; }
  // Puts the settings found at start back.
  void settings_restore() const;

 private:
  UniqueFd fd_;
  termios settings_{};
};

}  // namespace beeplo::platform
