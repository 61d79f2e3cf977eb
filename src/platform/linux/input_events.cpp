/*
 * Keeps the set of key codes held on a device, updated event by event, and cuts a byte stream into
 * event records. After lost events the set is empty until held_set() or new presses fill it.
 */
#include "platform/linux/input_events.h"

#include <cstring>

namespace beeplo::platform {

void InputEventDecoder::take(const input_event& event) {
  if (event.type == EV_SYN) {
    if (event.code == SYN_DROPPED) {
      dropping_ = true;
    } else if (event.code == SYN_REPORT && dropping_) {
      dropping_ = false;
      resync_needed_ = true;
      // Releases may be among the lost events, so a key kept here could stay down.
      held_.reset();
    }
    return;
  }
  if (dropping_ || event.type != EV_KEY || !counts(event.code)) return;
  if (event.value == 1) held_.set(event.code);
  if (event.value == 0) held_.reset(event.code);
}

void InputEventDecoder::held_set(std::span<const std::uint8_t> held) {
  resync_needed_ = false;
  held_.reset();
  for (std::size_t code = 0; code < KEY_CNT && code / 8 < held.size(); ++code) {
    // Code 30, for example, is bit 6 of byte 3.
    if ((held[code / 8] >> (code % 8) & 1) != 0 && counts(static_cast<std::uint16_t>(code))) {
      held_.set(code);
    }
  }
}

void InputEventDecoder::reset() {
  held_.reset();
  dropping_ = false;
  resync_needed_ = false;
}

void InputEventStream::feed(std::span<const std::uint8_t> bytes, std::vector<input_event>& events) {
  partial_.insert(partial_.end(), bytes.begin(), bytes.end());
  std::size_t used = 0;
  for (; partial_.size() - used >= sizeof(input_event); used += sizeof(input_event)) {
    input_event event{};
    std::memcpy(&event, partial_.data() + used, sizeof event);
    events.push_back(event);
  }
  // Less than one record stays, to be completed by the next feed().
  partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace beeplo::platform
