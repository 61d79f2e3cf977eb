/*
 * Checks that text meant for a terminal has its control bytes and backslashes spelled out, while
 * UTF-8 passes unchanged.
 */
#include "platform/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace beeplo::platform {
namespace {

TEST(Printable, ControlBytesAndBackslashesAreShownNotSent) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The length 12 is given because a string made from the literal alone would end at its NUL byte.
  const Case cases[] = {
      {"/home/op/morse/BEEPLO.INI", "/home/op/morse/BEEPLO.INI"},
      {"/tmp/a\x1b]0;owned\x07/BEEPLO.INI", "/tmp/a\\x1b]0;owned\\x07/BEEPLO.INI"},
      {std::string("nul\0tab\tdel\x7f", 12), "nul\\x00tab\\x09del\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"\xc3\xbc"
       "ber",
       "\xc3\xbc"
       "ber"},  // UTF-8 as it is
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace beeplo::platform
