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
#include <cstddef>
#include <cstdint>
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

}  // namespace beeplo::platform
