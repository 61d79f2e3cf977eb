#include "screen/keyboard.h"

#include <algorithm>
#include <cstdlib>

#include "interrupt/interrupt_state.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "screen/edit_pane.h"
#include "screen/screen.h"
#include "screen/toolkit_state.h"

namespace beeplo {

namespace {

constexpr std::uint8_t extended_flag = 0x80;
constexpr int line_most_characters = 81;
constexpr int number_most_characters = 5;

// The key code of a keyboard-buffer entry: an entry whose character byte is
// 0 or 0xE0 is an extended key.
std::uint8_t entry_key_code(std::uint16_t entry) {
  const auto character = static_cast<std::uint8_t>(entry & 0xFF);
  const auto scan_code = static_cast<std::uint8_t>(entry >> 8);
  if (character == 0x00 || character == 0xE0) {
    return static_cast<std::uint8_t>(scan_code | extended_flag);
  }
  return character;
}

// One key from the console: a 0 is followed by the extended key's scan code.
std::uint8_t console_key() {
  platform::Machine& m = platform::machine();
  const std::uint8_t c = m.console_read();
  if (c != 0) return c;
  return static_cast<std::uint8_t>(m.console_read() | extended_flag);
}

// Takes the key in the slot and clears the slot, as one step with respect
// to the keyboard handler, so that a key stored in between is not lost. 0
// when the slot is empty; `function_key` gets the F-key number seen with it.
std::uint8_t slot_take(std::uint8_t* function_key = nullptr) {
  const platform::InterruptsDisabled disabled;
  const std::uint8_t k = interrupts.last_key;
  if (k != 0) {
    if (function_key != nullptr) *function_key = interrupts.last_function_key;
    interrupts.last_key = 0;
    interrupts.last_function_key = 0;
  }
  return k;
}

// Clears the slot of type-ahead: a key typed before the screen last
// changed. One typed at what the screen shows now stays for the wait.
void slot_clear_type_ahead() {
  const platform::InterruptsDisabled disabled;
  if (!platform::machine().key_before_screen(interrupts.last_key_number)) return;
  interrupts.last_key = 0;
  interrupts.last_function_key = 0;
}

// Clears interrupts.line_prompt_active also when the wait for the line is cut short.
class LinePromptActive {
 public:
  LinePromptActive() { interrupts.line_prompt_active = 1; }
  ~LinePromptActive() { interrupts.line_prompt_active = 0; }
  LinePromptActive(const LinePromptActive&) = delete;
  LinePromptActive& operator=(const LinePromptActive&) = delete;
};

}  // namespace

void keyboard_handler() {
  platform::Machine& m = platform::machine();
  const std::uint8_t scan_code = m.keyboard_port_read();
  const bool dropped = scan_code == platform::scan::ctrl || scan_code == platform::scan::num_lock ||
                       (scan_code == platform::scan::escape && interrupts.line_prompt_active == 1);
  if (dropped) {
    m.keyboard_acknowledge();
    m.end_of_interrupt();
    return;
  }
  if (platform::InterruptHandler previous = saved_vector(platform::Vector::keyboard)) previous();
  if (interrupts.edit_capture != 1) return;

  // Capture mode: the oldest waiting entry is the key; the rest are
  // discarded with it.
  std::uint8_t k = 0;
  platform::KeyboardBuffer& buffer = m.keyboard_buffer();
  std::uint64_t number = 0;
  if (!buffer.empty()) {
    const std::uint16_t entry = buffer.entries[buffer.head];
    const std::size_t waiting = (buffer.tail + platform::KeyboardBuffer::size - buffer.head) %
                                platform::KeyboardBuffer::size;
    number = m.keys_stored() - (waiting - 1);
    buffer.clear();
    k = entry_key_code(entry);
  }
  interrupts.last_key = k;
  interrupts.last_key_number = number;
  if (is_function_key(k)) interrupts.last_function_key = function_key_number(k);
  edit_pane_key(k);
}

std::uint16_t key_poll() {
  if (interrupts.edit_capture == 1) return slot_take();
  if (platform::machine().console_char_waiting()) return console_key();
  return 0;
}

bool key_ready() {
  if (interrupts.edit_capture == 1) {
    const platform::InterruptsDisabled disabled;
    return interrupts.last_key != 0;
  }
  return platform::machine().console_char_waiting();
}

std::uint16_t key_wait() {
  platform::Machine& m = platform::machine();
  if (interrupts.edit_capture == 1) {
    slot_clear_type_ahead();
    for (;;) {
      if (const std::uint8_t k = slot_take()) return k;
      m.idle_wait();
    }
  }
  m.console_flush();
  return console_key();
}

std::uint8_t key_poll_fkeys() {
  if (interrupts.edit_capture == 1) {
    std::uint8_t function_key = 0;
    const std::uint8_t k = slot_take(&function_key);
    if (k == 0) return 0;
    return k == key_escape ? key_escape : function_key;
  }
  if (!platform::machine().console_char_waiting()) return 0;
  const std::uint8_t k = console_key();
  return is_function_key(k) ? function_key_number(k) : k;
}

int line_prompt(int row, int column, int n, const char* prompt) {
  platform::Machine& m = platform::machine();
  n = std::clamp(n, 0, line_most_characters);
  toolkit.line_buffer.text[0] = 0;
  toolkit.line_buffer.maximum = static_cast<std::uint8_t>(n + 1);
  cursor_show();
  m.cursor_position_set(row - 1, column - 1);
  int length = 0;
  for (const char* p = prompt; *p != '\0'; ++p, ++length) {
    m.console_write(static_cast<std::uint8_t>(*p));
  }
  for (int i = 0; i <= n; ++i) m.console_write(' ');
  m.cursor_position_set(row - 1, column - 1 + length);
  {
    const LinePromptActive active;
    m.console_flush();
    m.console_read_line(toolkit.line_buffer);
    toolkit.line_buffer.text[toolkit.line_buffer.count] = 0;
    cursor_hide();
  }
  return toolkit.line_buffer.count;
}

std::int16_t number_prompt(int row, int column, const char* prompt) {
  if (line_prompt(row, column, number_most_characters, prompt) == 0) return 0;
  const long value =
      std::strtol(reinterpret_cast<const char*>(toolkit.line_buffer.text.data()), nullptr, 10);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(value)));
}

}  // namespace beeplo
