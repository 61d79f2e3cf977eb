#include "screen/keyboard.h"

#include "machine/hooks.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "screen/edit_pane.h"

namespace beeplo {

std::atomic<std::uint8_t> edit_capture{0};
std::atomic<std::uint8_t> line_prompt_active{0};
std::atomic<std::uint8_t> last_key{0};
std::atomic<std::uint8_t> last_function_key{0};

namespace {
constexpr std::uint8_t key_f1 = 0xBB;
constexpr std::uint8_t key_f10 = 0xC4;
}  // namespace

void keyboard_handler() {
  platform::Machine& m = platform::machine();
  const std::uint8_t scan_code = m.keyboard_port_read();
  const bool dropped = scan_code == platform::scan::ctrl || scan_code == platform::scan::num_lock ||
                       (scan_code == platform::scan::escape && line_prompt_active == 1);
  if (dropped) {
    m.keyboard_acknowledge();
    m.end_of_interrupt();
    return;
  }
  if (platform::InterruptHandler previous = saved_vector(platform::Vector::keyboard)) previous();
  if (edit_capture != 1) return;

  std::uint8_t k = 0;
  platform::KeyboardBuffer& buffer = m.keyboard_buffer();
  if (!buffer.empty()) {
    const std::uint16_t entry = buffer.entries[buffer.head];
    buffer.clear();
    const auto character = static_cast<std::uint8_t>(entry & 0xFF);
    const auto scan = static_cast<std::uint8_t>(entry >> 8);
    k = (character == 0x00 || character == 0xE0) ? static_cast<std::uint8_t>(scan | 0x80)
                                                 : character;
  }
  last_key = k;
  if (k >= key_f1 && k <= key_f10) last_function_key = static_cast<std::uint8_t>(k - 0xBA);
  edit_pane_key(k);
}

}  // namespace beeplo
