// A bounded lock-free queue for handing small records from the program's
// timed paths to a background thread (the audio callback, a file writer).
//
// Pushing never waits, never allocates and makes no system call: it either
// takes a free slot or reports the queue full. Any thread may push and pop
// (each slot carries a sequence number, so producers and consumers claim
// slots with one compare-and-swap); the program uses it with one consumer.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <type_traits>

namespace beeplo::platform {

template <typename T, std::size_t Capacity>
class EventQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity: a power of two");
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  EventQueue() {
    for (std::size_t i = 0; i < Capacity; ++i)
      slots_[i].sequence.store(i, std::memory_order_relaxed);
  }
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Appends a record; false (and the record is lost) when the queue is full.
  bool push(const T& value) {
    std::size_t position = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[position & (Capacity - 1)];
      const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
      const auto difference =
          static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
      if (difference == 0) {
        if (tail_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          slot.value = value;
          slot.sequence.store(position + 1, std::memory_order_release);
          return true;
        }
      } else if (difference < 0) {
        return false;
      } else {
        position = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // Takes the oldest record, if there is one.
  std::optional<T> pop() {
    std::size_t position = head_.load(std::memory_order_relaxed);
    for (;;) {
      Slot& slot = slots_[position & (Capacity - 1)];
      const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
      const auto difference =
          static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1);
      if (difference == 0) {
        if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          T value = slot.value;
          slot.sequence.store(position + Capacity, std::memory_order_release);
          return value;
        }
      } else if (difference < 0) {
        return std::nullopt;
      } else {
        position = head_.load(std::memory_order_relaxed);
      }
    }
  }

  static constexpr std::size_t capacity() { return Capacity; }

 private:
  struct Slot {
    std::atomic<std::size_t> sequence;
    T value;
  };
  std::array<Slot, Capacity> slots_;
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::atomic<std::size_t> head_{0};
};

// When the background thread that empties a queue wakes: a few times a
// second, or as soon as `early_at` records are waiting, so an idle program
// wakes it rarely and a busy one never fills its queue. Queuing a record
// touches one atomic; only the record that reaches the count makes a
// system call (the wake-up; one that comes just as the writer goes back to
// sleep is caught at its next period).
class WriterWake {
 public:
  static constexpr std::chrono::milliseconds period{250};

  explicit WriterWake(std::uint32_t early_at) : early_at_(early_at) {}
  WriterWake(const WriterWake&) = delete;
  WriterWake& operator=(const WriterWake&) = delete;

  // ---- Any thread.
  void queued() {
    if (queued_.fetch_add(1, std::memory_order_relaxed) + 1 == early_at_) cv_.notify_one();
  }
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    cv_.notify_one();
  }
  // ---- The writer's thread: waits for the period, the count or the stop;
  // false once stopped.
  bool wait() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, period, [this] {
      return stopped_ || queued_.load(std::memory_order_relaxed) >= early_at_;
    });
    queued_.store(0, std::memory_order_relaxed);
    return !stopped_;
  }

 private:
  const std::uint32_t early_at_;
  std::atomic<std::uint32_t> queued_{0};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;
};

}  // namespace beeplo::platform
