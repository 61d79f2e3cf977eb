// Keeps the key line devices that deliver their key as a stream of bytes
// (the named pipe, and any such device later) read all the time, on a
// thread of its own, so that each holds only the latest state of its key:
// nothing queues up while the program is in a menu, no writer blocks, and a
// key sample finds a change as soon as it has come in.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "platform/linux/com_devices.h"

namespace beeplo::platform {

class KeyLineDrain {
 public:
  // Starts draining the devices that have an input descriptor (none: no
  // thread is started). std::runtime_error when its wake-up cannot be made.
  explicit KeyLineDrain(const std::vector<std::shared_ptr<ComDevice>>& devices);
  // Stops the thread; what has come in by then is taken.
  ~KeyLineDrain();
  KeyLineDrain(const KeyLineDrain&) = delete;
  KeyLineDrain& operator=(const KeyLineDrain&) = delete;

 private:
  void run();

  std::vector<std::shared_ptr<ComDevice>> devices_;
  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace beeplo::platform
