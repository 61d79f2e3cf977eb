#include "platform/linux/key_line_drain.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace beeplo::platform {

namespace {

Nanoseconds monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

KeyLineDrain::KeyLineDrain(const std::vector<std::shared_ptr<ComDevice>>& devices) {
  for (const auto& device : devices) {
    if (!device || !device->drained()) continue;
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
  pthread_setname_np(pthread_self(), "key-line");
  std::vector<pollfd> waits;
  std::vector<ComDevice*> readers;  // the device of each wait after the first
  Nanoseconds next_retry = monotonic_ns() + retry_interval;
  for (;;) {
    // A device's descriptor changes when it goes away and comes back.
    waits.assign(1, {wake_fd_, POLLIN, 0});
    readers.clear();
    for (const auto& device : devices_) {
      if (const int fd = device->input_descriptor(); fd >= 0) {
        waits.push_back({fd, POLLIN, 0});
        readers.push_back(device.get());
      }
    }
    // A few times a second: a device without a descriptor is opened again,
    // one with a descriptor looks whether it is still there.
    const int timeout_ms = static_cast<int>(
        (std::max<Nanoseconds>(next_retry - monotonic_ns(), 0) + 999'999) / 1'000'000);
    const int ready = ::poll(waits.data(), waits.size(), timeout_ms);
    if (ready < 0 && errno != EINTR) return;
    for (std::size_t i = 1; ready > 0 && i < waits.size(); ++i) {
      if (waits[i].revents != 0) readers[i - 1]->input_take();
    }
    if (ready > 0 && waits[0].revents != 0) {
      // Stopping: whatever came in last is taken first.
      for (const auto& device : devices_) device->input_take();
      return;
    }
    if (const Nanoseconds now = monotonic_ns(); now >= next_retry) {
      next_retry = now + retry_interval;
      for (const auto& device : devices_) {
        if (device->input_descriptor() < 0) {
          device->input_retry();
        } else {
          device->input_check();
        }
      }
    }
  }
}

}  // namespace beeplo::platform
