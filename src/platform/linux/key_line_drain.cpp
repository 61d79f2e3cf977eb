#include "platform/linux/key_line_drain.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace beeplo::platform {

KeyLineDrain::KeyLineDrain(const std::vector<std::shared_ptr<ComDevice>>& devices) {
  for (const auto& device : devices) {
    if (!device || device->input_descriptor() < 0) continue;
    // Two ports on one device share it: it is drained once.
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
      devices_.push_back(device);
    }
  }
  if (devices_.empty()) return;
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) {
    throw std::runtime_error(std::string("cannot make an eventfd: ") + std::strerror(errno));
  }
  thread_ = std::thread([this] { run(); });
}

KeyLineDrain::~KeyLineDrain() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void KeyLineDrain::run() {
  pthread_setname_np(pthread_self(), "beeplo-keyline");
  std::vector<pollfd> waits;
  waits.push_back({wake_fd_, POLLIN, 0});
  for (const auto& device : devices_) waits.push_back({device->input_descriptor(), POLLIN, 0});
  for (;;) {
    const int ready = ::poll(waits.data(), waits.size(), -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 1; i < waits.size(); ++i) {
      if (waits[i].revents != 0) devices_[i - 1]->input_take();
    }
    if (waits[0].revents != 0) {
      // Stopping: whatever came in last is taken first.
      for (const auto& device : devices_) device->input_take();
      return;
    }
  }
}

}  // namespace beeplo::platform
