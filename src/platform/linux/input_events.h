// Reads the key of a Linux input event device from its events: the records
// (`struct input_event`) that the device file gives, in the order they come.
//
// A press (EV_KEY value 1) of the key that keys closes it, a release (value
// 0) opens it; auto-repeat (value 2) changes nothing. With no key named,
// every key of the device keys, and the key is down while any of them is
// held, so an adapter with two levers that sends a key for each reads as a
// straight key. Other events (scan codes, LEDs, synchronisation) change
// nothing, except SYN_DROPPED: the device has lost events, so everything up
// to the next SYN_REPORT is dropped, every key counts as up from there, and
// the keys held are best asked of the device afresh (`held_set`).
#pragma once

#include <linux/input.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace beeplo::platform {

class InputEventDecoder {
 public:
  // The bits of the keys held, one per key code (EVIOCGKEY's format).
  static constexpr std::size_t key_bitmap_bytes = (KEY_CNT + 7) / 8;

  explicit InputEventDecoder(std::optional<std::uint32_t> key) : key_(key) {}

  void take(const input_event& event);
  // Whether events were lost since the keys held were last set.
  bool resync_needed() const { return resync_needed_; }
  // The keys the device holds now, as EVIOCGKEY gives them.
  void held_set(std::span<const std::uint8_t> held);
  // Every key up, nothing lost: a device opened afresh.
  void reset();
  bool down() const { return held_.any(); }

 private:
  bool counts(std::uint16_t code) const { return code < KEY_CNT && (!key_ || *key_ == code); }

  std::optional<std::uint32_t> key_;
  std::bitset<KEY_CNT> held_;
  bool dropping_ = false;
  bool resync_needed_ = false;
};

// Whole records out of a stream of bytes that may break them anywhere (a
// pipe); the device itself gives whole records on every read.
class InputEventStream {
 public:
  // Appends the bytes; the whole records among them go to `events`.
  void feed(std::span<const std::uint8_t> bytes, std::vector<input_event>& events);
  void clear() { partial_.clear(); }

 private:
  std::vector<std::uint8_t> partial_;
};

}  // namespace beeplo::platform
