// Code page 437, the character set of the PC's text screen, and its Unicode
// equivalents for drawing the cells on a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace beeplo::platform {

// The glyph of a cell's character byte. Every byte has a printable glyph,
// the control range 0x00-0x1F and 0x7F included (0x00 shows as a blank), so
// no cell can ever reach the terminal as a control character.
char32_t cp437_glyph(std::uint8_t byte);

// The character byte for a typed Unicode character: printable ASCII and the
// characters of 0x80-0xFF; nothing for control characters and characters
// code page 437 does not have.
std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point);

// A plain-ASCII stand-in for a byte, for terminals that cannot show Unicode:
// printable ASCII as it is, lines as '-', '|' and '+', blocks as '#', the
// rest as '?', blanks as ' '. Never a control character.
char cp437_ascii(std::uint8_t byte);

// Text typed in code page 437 (a file name) as UTF-8: the bytes below 0x80
// as they are, each of the others as its character.
std::string cp437_to_utf8(std::string_view text);

}  // namespace beeplo::platform
