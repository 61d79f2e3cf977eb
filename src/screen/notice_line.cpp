#include "screen/notice_line.h"

#include <array>
#include <cstddef>
#include <string>

#include "platform/machine.h"

namespace beeplo {

namespace {

constexpr std::uint8_t notice_colour = 15;  // bright white on black
constexpr std::size_t notice_length = 43;

// The notice is kept with every character shifted left by one bit and a
// zero byte after the last; the plain text never appears in the program.
consteval std::array<std::uint8_t, notice_length + 1> shifted(
    const char (&text)[notice_length + 1]) {
  std::array<std::uint8_t, notice_length + 1> stored{};
  for (std::size_t i = 0; i < notice_length; ++i) {
    stored[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) << 1);
  }
  return stored;
}

constexpr auto notice_text = shifted("Morse code practice: listen, key and record");

}  // namespace

void notice_line(std::uint8_t row, std::uint8_t column) {
  std::string text;
  for (const std::uint8_t stored : notice_text) {
    if (stored == 0) break;
    text += static_cast<char>((stored >> 1) & 0x7F);
  }
  platform::machine().display_text(row - 1, column - 1, notice_colour, text);
}

}  // namespace beeplo
