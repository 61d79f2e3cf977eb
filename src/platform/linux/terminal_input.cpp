#include "platform/linux/terminal_input.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

namespace beeplo::platform {

namespace {

constexpr std::uint8_t esc = 0x1B;
// A control sequence longer than this is not a key; it is dropped. (The
// keyboard protocol's longest, a key with its alternates, modifiers, event
// type and text, takes about 50 bytes.)
constexpr std::size_t longest_sequence = 96;

// The keyboard protocol's numbers of keys that are not characters.
namespace protocol {
constexpr std::uint32_t escape = 27;
constexpr std::uint32_t enter = 13;
constexpr std::uint32_t tab = 9;
constexpr std::uint32_t backspace = 127;
constexpr std::uint32_t private_first = 57344;  // the functional keys
constexpr std::uint32_t private_last = 63743;
constexpr std::uint32_t keypad_0 = 57399;  // to keypad 9, then . / * - +
constexpr std::uint32_t keypad_enter = 57414;
constexpr std::uint32_t keypad_left = 57417;  // to keypad Delete
constexpr std::uint32_t keypad_delete = 57426;
constexpr std::uint32_t left_shift = 57441;  // left Shift to right Meta
constexpr std::uint32_t right_meta = 57452;
// Event types.
constexpr std::uint32_t press = 1;
constexpr std::uint32_t release = 3;
// Modifier bits (the field holds them plus one).
constexpr int shift = 1;
constexpr int alt = 2;
constexpr int ctrl = 4;
constexpr int caps_lock = 64;
// The modifier bit of each modifier key, from left Shift on: Shift, Ctrl,
// Alt, Super, Hyper, Meta, on the left and then on the right.
constexpr std::array<int, 6> modifier_bits = {1, 4, 2, 8, 16, 32};
}  // namespace protocol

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

// A control character: Backspace, Tab and Enter as those keys, Ctrl with a
// letter as the control character on the letter's key (whether it types
// the letter alone is the keyboard routine's: Machine::ctrl_letters), Ctrl
// with another key as that key.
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
      return character_key(c);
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

// A character typed, by its code point: printable ASCII, or a character
// that code page 437 has.
void code_point_type(char32_t c, std::vector<KeyEvent>& keys) {
  if (c >= 0x20 && c < 0x7F) {
    keys.push_back(typed_character(static_cast<std::uint8_t>(c)));
  } else if (c >= 0x80) {
    if (const auto byte = cp437_from_unicode(c)) keys.push_back(typed_character(*byte));
  }
}

// The control character a terminal sends for Ctrl with an ASCII key, as
// terminals have long mapped them; nothing for a key that Ctrl leaves as
// it is.
std::optional<std::uint8_t> control_character(char32_t key) {
  if (key >= 'a' && key <= 'z') return static_cast<std::uint8_t>(key - 'a' + 1);
  switch (key) {
    case ' ':
    case '2':
    case '@':
      return 0x00;
    case '3':
    case '[':
      return 0x1B;
    case '4':
    case '\\':
      return 0x1C;
    case '5':
    case ']':
      return 0x1D;
    case '6':
    case '^':
    case '~':
      return 0x1E;
    case '7':
    case '/':
    case '_':
      return 0x1F;
    case '8':
    case '?':
      return 0x7F;
    default:
      return std::nullopt;
  }
}

}  // namespace

// The fields of a key in the keyboard protocol, and of the terminal's usual
// key sequences that share its form (CSI 1 ; modifiers A, CSI 15 ~).
struct TerminalInputDecoder::ProtocolKey {
  bool valid = false;
  bool has_number = false;
  std::uint32_t number = 0;  // the key, unshifted
  std::optional<std::uint32_t> shifted;
  int modifiers = 0;  // bits
  std::uint32_t event = protocol::press;
  std::vector<char32_t> text;

  // "key:shifted:base ; modifiers:event ; text:text..."
  explicit ProtocolKey(std::string_view parameters) {
    std::array<std::vector<std::optional<std::uint32_t>>, 3> fields;
    std::size_t field = 0;
    fields[0].emplace_back();
    for (const char c : parameters) {
      if (c == ';') {
        if (++field == fields.size()) return;
        fields[field].emplace_back();
      } else if (c == ':') {
        fields[field].emplace_back();
      } else if (c >= '0' && c <= '9') {
        std::optional<std::uint32_t>& value = fields[field].back();
        value = value.value_or(0) * 10 + static_cast<std::uint32_t>(c - '0');
        if (*value > 0x10FFFF) return;
      } else {
        return;
      }
    }
    has_number = fields[0][0].has_value();
    number = fields[0][0].value_or(0);
    if (fields[0].size() > 1) shifted = fields[0][1];
    if (!fields[1].empty()) {
      modifiers = static_cast<int>(fields[1][0].value_or(1)) - 1;
      if (fields[1].size() > 1) event = fields[1][1].value_or(protocol::press);
    }
    for (const auto& c : fields[2]) {
      if (c) text.push_back(*c);
    }
    valid = modifiers >= 0;
  }
};

void TerminalInputDecoder::keying_edge(std::uint32_t key, bool down) {
  for (std::size_t i = 0; i < keying_keys_.size(); ++i) {
    if (keying_keys_[i] == key) keying_down_[i] = down;
  }
  if (keying_ != nullptr) keying_->push_back({key, down});
}

void TerminalInputDecoder::keys_released(std::vector<KeyingEdge>& keying) {
  for (std::size_t i = 0; i < keying_keys_.size(); ++i) {
    if (keying_down_[i]) keying.push_back({keying_keys_[i], false});
    keying_down_[i] = false;
  }
  modifier_keys_held_ = 0;
}

int TerminalInputDecoder::keying_modifiers() const {
  int only_keying = 0;
  int others = 0;
  for (std::uint32_t key = protocol::left_shift; key <= protocol::right_meta; ++key) {
    const int bit = protocol::modifier_bits[(key - protocol::left_shift) % 6];
    bool keying_held = false;
    for (std::size_t i = 0; i < keying_keys_.size(); ++i) {
      if (keying_keys_[i] == key && keying_down_[i]) keying_held = true;
    }
    if (keying_held) only_keying |= bit;
    if ((modifier_keys_held_ >> (key - protocol::left_shift) & 1) != 0) others |= bit;
  }
  return only_keying & ~others;
}

void TerminalInputDecoder::protocol_key(const ProtocolKey& k, std::vector<KeyEvent>& keys) {
  const std::uint32_t code = k.number;
  if (std::find(keying_keys_.begin(), keying_keys_.end(), code) != keying_keys_.end()) {
    if (k.event == protocol::press) keying_edge(code, true);
    if (k.event == protocol::release) keying_edge(code, false);
    return;
  }
  if (code >= protocol::left_shift && code <= protocol::right_meta) {
    const auto bit = static_cast<std::uint16_t>(1U << (code - protocol::left_shift));
    if (k.event == protocol::release) {
      modifier_keys_held_ = static_cast<std::uint16_t>(modifier_keys_held_ & ~bit);
    } else {
      modifier_keys_held_ = static_cast<std::uint16_t>(modifier_keys_held_ | bit);
    }
    return;
  }
  if (k.event == protocol::release) return;
  const int modifiers = k.modifiers & ~keying_modifiers();
  const bool ctrl = (modifiers & protocol::ctrl) != 0;
  const bool alt = (modifiers & protocol::alt) != 0;
  const bool shift = (modifiers & protocol::shift) != 0;
  if (!k.text.empty() && !ctrl && !alt) {
    for (const char32_t c : k.text) code_point_type(c, keys);
    return;
  }
  switch (code) {
    case protocol::escape:
      keys.push_back(character_key(esc));
      return;
    case protocol::enter:
    case protocol::keypad_enter:
      keys.push_back(character_key(0x0D));
      return;
    case protocol::tab:
      keys.push_back(character_key(0x09));
      return;
    case protocol::backspace:
    case 0x08:
      keys.push_back(character_key(0x08));
      return;
    default:
      break;
  }
  if (code >= protocol::keypad_0 && code < protocol::keypad_enter) {
    code_point_type(U"0123456789./*-+"[code - protocol::keypad_0], keys);
    return;
  }
  if (code == protocol::keypad_enter + 1) code_point_type('=', keys);
  if (code == protocol::keypad_enter + 2) code_point_type(',', keys);
  if (code >= protocol::keypad_left && code <= protocol::keypad_delete) {
    constexpr std::array<std::uint8_t, 10> keypad = {
        scan::left,      scan::right, scan::up,  scan::down,   scan::page_up,
        scan::page_down, scan::home,  scan::end, scan::insert, scan::del};
    keys.push_back(extended_key(keypad[code - protocol::keypad_left]));
    return;
  }
  if (code < 0x20 || code == 0x7F ||
      (code >= protocol::private_first && code <= protocol::private_last)) {
    return;  // a key of its own: no character
  }
  if (ctrl) {
    if (const auto control = control_character(code)) {
      if (*control == esc) {
        keys.push_back(character_key(esc));
      } else {
        keys.push_back(control_key(*control));
      }
      return;
    }
  }
  char32_t c = code;
  if (shift && k.shifted) {
    c = *k.shifted;
  } else if (shift != ((modifiers & protocol::caps_lock) != 0) && c >= 'a' && c <= 'z') {
    c = c - 'a' + 'A';
  }
  if (alt && c >= 0x20 && c < 0x7F) {
    keys.push_back(alt_key(static_cast<std::uint8_t>(c)));
  } else {
    code_point_type(c, keys);
  }
}

void TerminalInputDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<KeyEvent>& keys,
                                std::vector<bool>* left_button,
                                std::vector<TerminalReport>* reports,
                                std::vector<KeyingEdge>* keying, std::vector<bool>* right_button) {
  left_button_ = left_button;
  right_button_ = right_button;
  reports_ = reports;
  keying_ = keying;
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  while (!held_.empty() && decode_one(keys)) {
  }
  left_button_ = nullptr;
  right_button_ = nullptr;
  reports_ = nullptr;
  keying_ = nullptr;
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
  } else if (private_marker && final_byte == 'u' && n.size() == 1) {
    reports_->push_back({TerminalReport::Kind::keyboard_flags, false, 0, 0, n[0]});
  }
}

void TerminalInputDecoder::mouse_report(int button, bool press) {
  constexpr int modifiers = 4 | 8 | 16;
  constexpr int motion = 32;
  constexpr int wheel = 64;
  const int which = button & ~modifiers;
  // X10 reports a release as button 3, whichever button it was: both.
  const bool release = !press && (which & (motion | wheel)) == 0;
  if (left_button_ != nullptr) {
    if (press && which == 0) left_button_->push_back(true);
    if (release && ((which & 3) == 0 || (which & 3) == 3)) left_button_->push_back(false);
  }
  if (right_button_ != nullptr) {
    if (press && which == 2) right_button_->push_back(true);
    if (release && ((which & 3) == 2 || (which & 3) == 3)) right_button_->push_back(false);
  }
}

void TerminalInputDecoder::time_out(std::vector<KeyEvent>& keys) {
  discarding_ = false;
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

  if (discarding_) {
    // The rest of a runaway sequence: its parameter and intermediate bytes,
    // then its final byte; any other byte ends it and is decoded.
    if (b >= 0x20 && b <= 0x7E) {
      if (b >= 0x40) discarding_ = false;
      held_.erase(held_.begin());
      return true;
    }
    discarding_ = false;
  }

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
        while (i < h.size() && i < longest_sequence && h[i] >= 0x30 && h[i] <= 0x3F) ++i;
        const std::size_t parameters_end = i;
        while (i < h.size() && i < longest_sequence && h[i] >= 0x20 && h[i] <= 0x2F) ++i;
        if (i == longest_sequence) {
          // Runaway: dropped, with the rest of it up to its final byte.
          used = i;
          discarding_ = true;
        } else if (i >= h.size()) {
          return false;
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
            const ProtocolKey key(parameters);
            if (key.valid && final_byte == 'u') {
              protocol_key(key, keys);
            } else if (key.valid && key.event != protocol::release) {
              // The usual encodings: the modifiers are ignored.
              std::optional<std::uint8_t> pc_key;
              if (final_byte == '~' && key.has_number && key.number == 23) {
                keys.push_back(f11_key());
              } else if (final_byte == '~') {
                if (key.has_number && key.number <= 1000) {
                  pc_key = tilde_key(static_cast<int>(key.number));
                }
              } else {
                pc_key = cursor_key(final_byte);
              }
              if (pc_key) keys.push_back(extended_key(*pc_key));
            }
          }
          // Focus out: the keys held there will not be seen released.
          if (final_byte == 'O' && parameters.empty() && keying_ != nullptr) {
            keys_released(*keying_);
          }
        }
      }
    } else if (kind == 'O') {
      // SS3: optional modifier digits, then one final byte.
      std::size_t i = 2;
      while (i < h.size() && i < longest_sequence && h[i] >= '0' && h[i] <= '9') ++i;
      if (i == longest_sequence) {
        used = i;
        discarding_ = true;
      } else if (i >= h.size()) {
        return false;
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
