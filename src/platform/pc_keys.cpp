/*
 * Translates characters into key events and takes Ctrl off them again. Character lookups go
 * through one table of key rows, whose scan codes run on from left to right. An event pairs the
 * scan code with a 16-bit entry: a code in the high byte, the character in the low one. Nothing
 * here keeps state between calls.
 */
#include "platform/pc_keys.h"

#include <array>
#include <string_view>

namespace beeplo::platform {

namespace {

// Rows of the US layout: each character's key, unshifted and shifted.
struct KeyRow {
  std::uint8_t first_scan;
  // Both strings must be equally long, since the lookup indexes shifted by positions in plain.
  std::string_view plain;
  std::string_view shifted;
};

constexpr std::array<KeyRow, 4> layout = {{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
}};

}  // namespace

std::uint8_t scan_code_for_character(std::uint8_t character) {
  // These must be handled before the Ctrl step below, which would turn 0x08 into h and 0x0D into
  // m.
  switch (character) {
    case 0x1B:
      return scan::escape;
    case 0x08:
    case 0x7F:
      return scan::backspace;
    case 0x09:
      return scan::tab;
    case 0x0D:
    case 0x0A:
      return scan::enter;
    case ' ':
      return scan::space;
    default:
      break;
  }
  // Control characters come from Ctrl with a letter: the letter's key.
  if (character >= 0x01 && character <= 0x1A)
    character = static_cast<std::uint8_t>('a' + character - 1);
  for (const KeyRow& row : layout) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      if (row.plain[i] == static_cast<char>(character) ||
          row.shifted[i] == static_cast<char>(character)) {
        // For w, index 1 in the row starting at 0x10 gives 0x11.
        return static_cast<std::uint8_t>(row.first_scan + i);
      }
    }
  }
  return 0;
}

KeyEvent character_key(std::uint8_t character) {
  const std::uint8_t scan_code = scan_code_for_character(character);
  // A character without a key keeps its value: 0xE1 gives entry 0x00E1.
  return {scan_code, static_cast<std::uint16_t>((scan_code << 8) | character)};
}

bool typed_with_ctrl(KeyEvent key) {
  const auto character = static_cast<std::uint8_t>(key.buffer_entry & 0xFF);
  if (character < 0x01 || character > 0x1A || key.scan_code == 0) return false;
  // The scan code settles what the character leaves open: 0x08 is Ctrl-H on key 0x23, but
  // Backspace on 0x0E.
  return key.scan_code == scan_code_for_character(static_cast<std::uint8_t>('a' + character - 1));
}

KeyEvent without_ctrl(KeyEvent key) {
  if (!typed_with_ctrl(key)) return key;
  const auto character = static_cast<std::uint8_t>(key.buffer_entry & 0xFF);
  return character_key(static_cast<std::uint8_t>('a' + character - 1));
}

KeyEvent f11_key() { return {scan::f11, 0x8500}; }

KeyEvent extended_key(std::uint8_t scan_code) {
  return {scan_code, static_cast<std::uint16_t>(scan_code << 8)};
}

KeyEvent alt_key(std::uint8_t character) {
  if (character == ' ') return character_key(' ');
  const std::uint8_t scan_code = scan_code_for_character(character);
  // The top row's keys 1 to = (scan codes 0x02 to 0x0D) have Alt codes of
  // their own.
  const bool top_row = scan_code >= 0x02 && scan_code <= 0x0D;
  // For =, 0x0D + 0x76 gives 0x83, so the entry is 0x8300; a keeps 0x1E and gives 0x1E00.
  const auto code = static_cast<std::uint8_t>(top_row ? scan_code + 0x76 : scan_code);
  return {scan_code, static_cast<std::uint16_t>(code << 8)};
}

KeyEvent key_release(std::uint8_t scan_code) {
  return {static_cast<std::uint8_t>(scan_code | scan::release), 0};
}

}  // namespace beeplo::platform
