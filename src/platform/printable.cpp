/*
 * Escapes text in one pass over its bytes, taken as unsigned so that UTF-8 bytes never compare
 * below 0x20.
 */
#include "platform/printable.h"

#include <cstdio>

namespace beeplo::platform {

std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // Room for backslash, x, two digits and terminator.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else if (c == '\\') {
      shown += "\\\\";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace beeplo::platform
