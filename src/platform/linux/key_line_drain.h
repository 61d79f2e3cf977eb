// Keeps the key line devices that deliver their key as a stream (the named
// pipe, the input event device) read all the time, on a thread of its own,
// so that each holds only the latest state of its key: nothing queues up
// while the program is in a menu, no writer blocks, and a key sample finds
// a change as soon as it has come in. A device that has no descriptor (it
// could not be opened, or went away) is asked to open again every
// `retry_interval`, and one that may go away unseen is looked at as often,
// unless it has a watch (ComDevice::watch_descriptor) that says when to.
#pragma once

#include <sys/types.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/linux/com_devices.h"
#include "platform/linux/thread_priority.h"

namespace beeplo::platform {

class KeyLineDrain {
 public:
  static constexpr Nanoseconds retry_interval = 250'000'000;

  // Starts draining the devices that are drained (none: no thread is
  // started). std::runtime_error when its wake-up cannot be made.
  explicit KeyLineDrain(const std::vector<std::shared_ptr<ComDevice>>& devices);
  // Stops the thread; what has come in by then is taken.
  ~KeyLineDrain();
  // While the program keys or samples the key, the thread is scheduled as
  // urgently as the program's timing thread (thread_priority.h), so that a
  // key edge is taken, and the tone switched, as soon as it comes in. With a
  // keyer, whose elements are timed here, it is urgent all along. From one
  // thread at a time.
  void urgent_set(bool urgent);
  static constexpr int priority = 20;
  KeyLineDrain(const KeyLineDrain&) = delete;
  KeyLineDrain& operator=(const KeyLineDrain&) = delete;

 private:
  void run();

  std::vector<std::shared_ptr<ComDevice>> devices_;
  int wake_fd_ = -1;
  bool timed_ = false;  // a device is a keyer
  // The thread's id and how it was scheduled at its start.
  pid_t tid_ = 0;
  ThreadSchedule usual_;
  bool urgent_ = false;
  std::thread thread_;
};

}  // namespace beeplo::platform
