// Text that the program prints about names it did not make (a folder, a
// file or device the operator named): control bytes could move the cursor,
// retitle the terminal or change its colours, so they are shown instead.
#pragma once

#include <string>
#include <string_view>

namespace beeplo::platform {

// The text with each control byte (0x00 to 0x1F and 0x7F) as \xNN and each
// backslash as \\, so that the result reads back to the bytes; everything
// else (UTF-8 too) as it is.
std::string printable(std::string_view text);

}  // namespace beeplo::platform
