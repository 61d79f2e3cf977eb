#include "platform/linux/key_line_drain.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/linux/precise_wait.h"

namespace beeplo::platform {

namespace {

// Spun before each of a keyer's edges beyond the margin the wake-ups need
// mostly: the wake-ups late past it (a fifth of them) still make the edge.
constexpr Nanoseconds spin_reserve = 100'000;

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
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
  timed_ = std::any_of(devices_.begin(), devices_.end(), [](const auto& d) { return d->timed(); });
  std::promise<pid_t> started;
  std::future<pid_t> tid = started.get_future();
  thread_ = std::thread([this, &started] {
    pthread_setname_np(pthread_self(), "key-line");
    usual_ = thread_schedule(0);
    // A keyer's edges are kept on time against the other threads' load.
    if (timed_) thread_urgent(0, priority);
    started.set_value(thread_id());
    run();
  });
  tid_ = tid.get();
}

void KeyLineDrain::urgent_set(bool urgent) {
  if (tid_ == 0 || timed_ || urgent == urgent_) return;
  urgent_ = urgent;
  if (urgent) {
    thread_urgent(tid_, priority);
  } else {
    thread_schedule_set(tid_, usual_);
  }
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
  // The keyers' elements are timed here as the sender's are: a sleep to a
  // margin before the deadline (learnt from the wake-ups seen), the rest
  // spun, looking at the devices' input all the while.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  PreciseWaiter waiter;
  std::vector<pollfd> waits;
  std::vector<ComDevice*> readers;   // the device of each input descriptor's wait
  std::vector<ComDevice*> watchers;  // the device of each watch descriptor's wait
  constexpr Nanoseconds hour = 3'600'000'000'000;
  Nanoseconds next_retry = monotonic_ns() + retry_interval;
  for (;;) {
    // A device's descriptor changes when it goes away and comes back.
    waits.assign(1, {wake_fd_, POLLIN, 0});
    readers.clear();
    watchers.clear();
    std::optional<ComDevice::Wake> wake;
    bool looked_at = false;  // a device looked at a few times a second
    for (const auto& device : devices_) {
      if (const int fd = device->input_descriptor(); fd >= 0) {
        waits.push_back({fd, POLLIN, 0});
        readers.push_back(device.get());
      }
      if (const auto w = device->wake_time(); w && (!wake || w->time < wake->time)) wake = w;
      if (device->watch_descriptor() < 0 &&
          (device->input_descriptor() < 0 || device->input_checked())) {
        looked_at = true;
      }
    }
    const std::size_t first_watch = waits.size();
    for (const auto& device : devices_) {
      if (const int fd = device->watch_descriptor(); fd >= 0) {
        waits.push_back({fd, POLLIN, 0});
        watchers.push_back(device.get());
      }
    }
    // A few times a second: a device without a descriptor is opened again,
    // one with a descriptor looks whether it is still there; a device
    // that is watched only when its watch says so, and none at all when
    // none needs it (the thread then sleeps until input comes).
    if (const Nanoseconds t = monotonic_ns(); !looked_at) {
      next_retry = t + hour;
    } else if (next_retry > t + retry_interval) {
      next_retry = t + retry_interval;  // a watch was lost
    }
    Nanoseconds until = next_retry;
    if (wake) {
      until =
          std::min(until, wake->precise ? wake->time - waiter.margin() - spin_reserve : wake->time);
    }
    const Nanoseconds sleep = std::max<Nanoseconds>(until - monotonic_ns(), 0);
    const timespec timeout{static_cast<time_t>(sleep / 1'000'000'000),
                           static_cast<long>(sleep % 1'000'000'000)};
    int ready = ::ppoll(waits.data(), waits.size(), &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return;
    if (ready == 0 && wake && wake->precise && sleep > 0 && until < next_retry) {
      waiter.wake_up_seen(monotonic_ns() - until - spin_reserve);
      // The last stretch, spun; input that comes in meanwhile is taken
      // first, as it may change the element due.
      while (ready == 0 && monotonic_ns() < wake->time) {
        spin_pause();
        ready = ::poll(waits.data(), waits.size(), 0);
      }
      if (ready < 0 && errno != EINTR) return;
    }
    for (std::size_t i = 1; ready > 0 && i < first_watch; ++i) {
      if (waits[i].revents != 0) readers[i - 1]->input_take();
    }
    for (std::size_t i = first_watch; ready > 0 && i < waits.size(); ++i) {
      ComDevice& device = *watchers[i - first_watch];
      if (waits[i].revents == 0 || !device.watch_take()) continue;
      if (device.input_descriptor() < 0) {
        device.input_retry();
      } else {
        device.input_check();
      }
    }
    if (ready > 0 && waits[0].revents != 0) {
      // Stopping: whatever came in last is taken first.
      for (const auto& device : devices_) device->input_take();
      return;
    }
    Nanoseconds now = monotonic_ns();
    for (const auto& device : devices_) {
      if (const auto w = device->wake_time(); w && w->time <= now) device->wake(now);
    }
    if (now >= next_retry) {
      next_retry = now + retry_interval;
      for (const auto& device : devices_) {
        if (device->watch_descriptor() >= 0) continue;
        if (device->input_descriptor() < 0) {
          device->input_retry();
        } else if (device->input_checked()) {
          device->input_check();
        }
      }
    }
  }
}

}  // namespace beeplo::platform
