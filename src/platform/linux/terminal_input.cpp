#include "platform/linux/terminal_input.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

namespace beeplo::platform {

namespace {

constexpr std::uint8_t esc = 0x1B;
// A control sequence longer than this is not a key; it is dropped.
constexpr std::size_t longest_sequence = 32;

std::optional<std::uint8_t> function_key(int number) {
  if (number < 1 || number > 10) return std::nullopt;
  return static_cast<std::uint8_t>(scan::f1 + number - 1);
}

// The key of a final byte shared by CSI and SS3 sequences.
std::optional<std::uint8_t> cursor_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return scan::up;
    case 'B':
      return scan::down;
    case 'C':
      return scan::right;
    case 'D':
      return scan::left;
    case 'H':
      return scan::home;
    case 'F':
      return scan::end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final_byte - 'P' + 1);
    default:
      return std::nullopt;
  }
}

// The key of "CSI number ~".
std::optional<std::uint8_t> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::home;
    case 2:
      return scan::insert;
    case 3:
      return scan::del;
    case 4:
    case 8:
      return scan::end;
    case 5:
      return scan::page_up;
    case 6:
      return scan::page_down;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return function_key(number - 10);
  if (number >= 17 && number <= 21) return function_key(number - 11);
  return std::nullopt;
}

// A control character typed with Ctrl arrives as the key without Ctrl.
KeyEvent control_key(std::uint8_t c) {
  switch (c) {
    case 0x08:
    case 0x7F:
      return character_key(0x08);
    case 0x09:
      return character_key(0x09);
    case 0x0A:
    case 0x0D:
      return character_key(0x0D);
    case 0x00:
      return character_key(' ');
    case 0x1C:
      return character_key('\\');
    case 0x1D:
      return character_key(']');
    case 0x1E:
      return character_key('^');
    case 0x1F:
      return character_key('_');
    default:
      return character_key(static_cast<std::uint8_t>('a' + c - 1));
  }
}

// A typed character as the PC types it: ASCII on its key, the characters
// above 0x7F with scan code 0 (as entered on the numeric pad).
KeyEvent typed_character(std::uint8_t c) { return character_key(c); }

// The numbers of a reply's parameters ("1;2;4"); nothing when one is not a
// number or is too large to be meant.
std::vector<int> report_numbers(std::string_view parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool digits = false;
  for (const char c : parameters) {
    if (c == ';') {
      if (!digits) return {};
      numbers.push_back(value);
      value = 0;
      digits = false;
    } else if (c >= '0' && c <= '9' && value < 100000) {
      value = value * 10 + (c - '0');
      digits = true;
    } else {
      return {};
    }
  }
  if (!digits) return {};
  numbers.push_back(value);
  return numbers;
}

std::size_t utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void TerminalInputDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& keys,
                                std::vector<bool>* left_button,
                                std::vector<TerminalReport>* reports) {
  left_button_ = left_button;
  reports_ = reports;
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  while (!held_.empty() && decode_one(keys)) {
  }
  left_button_ = nullptr;
  reports_ = nullptr;
}

void TerminalInputDecoder::report(std::string_view parameters, std::uint8_t final_byte) {
  if (reports_ == nullptr) return;
  const bool private_marker = !parameters.empty() && parameters[0] == '?';
  const std::vector<int> n = report_numbers(private_marker ? parameters.substr(1) : parameters);
  if (private_marker && final_byte == 'c' && !n.empty()) {
    // The first number is the terminal's class, the others its attributes.
    TerminalReport r{TerminalReport::Kind::device_attributes};
    r.sixel = std::find(n.begin() + 1, n.end(), 4) != n.end();
    reports_->push_back(r);
  } else if (!private_marker && final_byte == 't' && n.size() == 3 && n[0] == 6) {
    reports_->push_back({TerminalReport::Kind::cell_size, false, n[2], n[1]});
  } else if (private_marker && final_byte == 'S' && n.size() == 4 && n[0] == 2 && n[1] == 0) {
    reports_->push_back({TerminalReport::Kind::graphics_geometry, false, n[2], n[3]});
  }
}

void TerminalInputDecoder::mouse_report(int button, bool press) {
  if (left_button_ == nullptr) return;
  constexpr int modifiers = 4 | 8 | 16;
  constexpr int motion = 32;
  constexpr int wheel = 64;
  const int which = button & ~modifiers;
  if (press && which == 0) left_button_->push_back(true);
  // X10 reports a release as button 3, whichever button it was.
  if (!press && (which & (motion | wheel)) == 0 && ((which & 3) == 0 || (which & 3) == 3)) {
    left_button_->push_back(false);
  }
}

void TerminalInputDecoder::time_out(std::vector<KeyEvent>& keys) {
  if (held_.empty()) return;
  if (held_[0] == esc && held_.size() == 1) keys.push_back(character_key(esc));
  // Esc and [ or O, which could have begun a sequence: Alt with that key.
  if (held_[0] == esc && held_.size() == 2) keys.push_back(alt_key(held_[1]));
  held_.clear();
}

bool TerminalInputDecoder::decode_one(std::vector<KeyEvent>& keys) {
  const std::vector<std::uint8_t>& h = held_;
  const std::uint8_t b = h[0];
  std::size_t used = 1;

  if (b == esc) {
    if (h.size() < 2) return false;
    const std::uint8_t kind = h[1];
    if (kind == '[') {
      if (h.size() < 3) return false;
      if (h[2] == 'M') {
        // X10 mouse report: ESC [ M, then button, column, row, each + 32.
        if (h.size() < 6) return false;
        const int button = h[3] - 32;
        mouse_report(button, (button & 3) != 3);
        used = 6;
      } else if (h[2] == '[') {
        // Linux console: ESC [ [ A to E are F1 to F5.
        if (h.size() < 4) return false;
        if (h[3] >= 'A' && h[3] <= 'E') keys.push_back(extended_key(*function_key(h[3] - 'A' + 1)));
        used = 4;
      } else {
        // ECMA-48: parameter bytes, intermediate bytes, one final byte.
        std::size_t i = 2;
        while (i < h.size() && h[i] >= 0x30 && h[i] <= 0x3F) ++i;
        const std::size_t parameters_end = i;
        while (i < h.size() && h[i] >= 0x20 && h[i] <= 0x2F) ++i;
        if (i >= h.size()) {
          if (h.size() < longest_sequence) return false;
          used = h.size();  // runaway: drop it
        } else if (h[i] < 0x40 || h[i] > 0x7E) {
          used = i;  // broken off by another byte: drop what came so far
        } else {
          used = i + 1;
          const std::uint8_t final_byte = h[i];
          const std::string_view parameters(reinterpret_cast<const char*>(h.data()) + 2,
                                            parameters_end - 2);
          if (!parameters.empty() && parameters[0] == '<' && parameters_end == i &&
              (final_byte == 'M' || final_byte == 'm')) {
            // SGR mouse report: ESC [ < button ; column ; row, M pressed, m released.
            int button = 0;
            for (const char c : parameters.substr(1)) {
              if (c < '0' || c > '9' || button > 1000) break;
              button = button * 10 + (c - '0');
            }
            mouse_report(button, final_byte == 'M');
          }
          if (parameters_end == i) report(parameters, final_byte);
          const bool plain = parameters_end == i &&
                             (parameters.empty() || (parameters[0] >= '0' && parameters[0] <= '9'));
          if (plain) {
            // The first number; the modifiers after ';' are ignored.
            int number = 0;
            bool has_number = false;
            for (const char c : parameters) {
              if (c < '0' || c > '9') break;
              number = number * 10 + (c - '0');
              has_number = true;
              if (number > 1000) break;
            }
            std::optional<std::uint8_t> key;
            if (final_byte == '~') {
              if (has_number) key = tilde_key(number);
            } else {
              key = cursor_key(final_byte);
            }
            if (key) keys.push_back(extended_key(*key));
          }
        }
      }
    } else if (kind == 'O') {
      // SS3: optional modifier digits, then one final byte.
      std::size_t i = 2;
      while (i < h.size() && h[i] >= '0' && h[i] <= '9') ++i;
      if (i >= h.size()) {
        if (h.size() < longest_sequence) return false;
        used = h.size();
      } else {
        used = i + 1;
        if (h[i] == 'M') {
          keys.push_back(character_key(0x0D));
        } else if (const auto key = cursor_key(h[i])) {
          keys.push_back(extended_key(*key));
        }
      }
    } else if (kind >= 0x20 && kind <= 0x7E) {
      // A terminal sends Alt with a key as Esc and the key's character at
      // once: the PC's Alt key.
      keys.push_back(alt_key(kind));
      used = 2;
    } else {
      // Esc on its own; what follows is decoded by itself.
      keys.push_back(character_key(esc));
    }
  } else if (b < 0x20 || b == 0x7F) {
    keys.push_back(control_key(b));
  } else if (b < 0x80) {
    keys.push_back(typed_character(b));
  } else {
    const std::size_t length = utf8_length(b);
    if (length == 0) {
      used = 1;  // not a UTF-8 lead byte
    } else {
      std::size_t i = 1;
      while (i < length && i < h.size() && (h[i] & 0xC0) == 0x80) ++i;
      if (i < length && i == h.size()) return false;
      if (i < length) {
        used = i;  // broken sequence: drop it
      } else {
        used = length;
        char32_t code_point = b & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (h[k] & 0x3F);
        // Overlong forms are not characters.
        constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code_point >= shortest[length]) {
          if (const auto c = cp437_from_unicode(code_point)) keys.push_back(typed_character(*c));
        }
      }
    }
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(used));
  return true;
}

}  // namespace beeplo::platform
