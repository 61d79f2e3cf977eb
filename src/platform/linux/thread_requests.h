// Requests of one thread to a thread that runs them, one at a time, each
// waited for by the thread that asked.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/linux/descriptors.h"

namespace beeplo::platform {

template <typename Request>
class ThreadRequests {
 public:
  // `none` is the value that means no request; `wake` is the running
  // thread's wake-up.
  ThreadRequests(Request none, const WakeEvent& wake) : none_(none), wake_(wake) {}

  // ---- The asking threads: hands the request over and waits until it has
  // been run, or the running thread has ended (then at once).
  void ask(Request request) {
    const std::lock_guard order(order_);
    std::unique_lock lock(mutex_);
    if (closed_) return;
    request_ = request;
    done_ = false;
    wake_.wake();
    done_cv_.wait(lock, [this] { return done_ || closed_; });
  }

  // ---- The running thread.
  // The request waiting, taken (`none` when there is none).
  Request take() {
    const std::lock_guard lock(mutex_);
    const Request r = request_;
    request_ = none_;
    return r;
  }
  // The request taken has been run.
  void done() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
  }
  // The running thread ends: whoever asks from now on goes on at once.
  void close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    done_cv_.notify_all();
  }

 private:
  const Request none_;
  const WakeEvent& wake_;
  std::mutex order_;  // one request at a time
  std::mutex mutex_;
  std::condition_variable done_cv_;
  Request request_ = none_;
  bool done_ = false;
  bool closed_ = false;
};

}  // namespace beeplo::platform
