// PC keyboard facts shared by both machines: scan codes (set 1) and the
// keyboard-buffer entries that the system's keyboard routine makes of them.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace beeplo::platform {

namespace scan {
inline constexpr std::uint8_t escape = 0x01;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t enter = 0x1C;
inline constexpr std::uint8_t ctrl = 0x1D;
inline constexpr std::uint8_t left_shift = 0x2A;
inline constexpr std::uint8_t space = 0x39;
inline constexpr std::uint8_t f1 = 0x3B;  // F1 to F10 are 0x3B to 0x44
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t f11 = 0x57;
inline constexpr std::uint8_t num_lock = 0x45;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
// A release is the press code with bit 7 set.
inline constexpr std::uint8_t release = 0x80;
}  // namespace scan

// The scan code of the key that types a character on a US keyboard (0 for
// characters typed another way, such as code page 437 characters above 0x7F).
std::uint8_t scan_code_for_character(std::uint8_t character);

// F11 of the enhanced keyboard: scan code 0x57, buffer entry 0x8500.
KeyEvent f11_key();
// The press of a character key, with its keyboard-buffer entry. A control
// character 0x01 to 0x1A is Ctrl with its letter, on the letter's key
// (Ctrl-W: scan code 0x11, entry 0x1117); Backspace, Tab and Enter keep
// keys of their own.
KeyEvent character_key(std::uint8_t character);
// Whether a key press is Ctrl with a letter: a control character on its
// letter's key.
bool typed_with_ctrl(KeyEvent key);
// The same key without Ctrl: its letter, in lower case (Ctrl-W gives w).
KeyEvent without_ctrl(KeyEvent key);
// The press of an extended key (arrows, F-keys, Ins, Del): character 0.
KeyEvent extended_key(std::uint8_t scan_code);
// The press of the key that types a printable ASCII character with Alt
// held: an extended key, whose buffer entry is character 0 and the Alt
// code (the key's scan code; 0x78 to 0x83 for the keys 1 to 0, - and = of
// the top row). Alt with the space bar types a space, as on the PC.
KeyEvent alt_key(std::uint8_t character);
// The release of a key.
KeyEvent key_release(std::uint8_t scan_code);

}  // namespace beeplo::platform
