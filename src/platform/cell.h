// A cell of a text screen.
#pragma once

#include <cstdint>

namespace beeplo::platform {

// One cell of the text screen: a code page 437 character and a PC text
// attribute (foreground in bits 0-3, bit 3 the bright bit; background in
// bits 4-6; bit 7 blink). In screen memory a cell is one 16-bit word with
// the attribute in the high byte, so it is always stored and read whole.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;

  constexpr std::uint16_t word() const {
    return static_cast<std::uint16_t>(attribute << 8 | character);
  }
  static constexpr Cell of_word(std::uint16_t word) {
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
  }
  constexpr bool operator==(const Cell&) const = default;
};

}  // namespace beeplo::platform
