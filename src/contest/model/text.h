// Small text helpers of the trainer's model: ASCII only, as the program's
// texts are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace beeplo::contest {

// Without the blanks (spaces, tabs) at either end.
std::string_view trimmed(std::string_view text);

// ASCII letters in upper case; every other byte as it is.
char upper_case(char c);
std::string upper_case(std::string_view text);

// The words between blanks (spaces, tabs, line ends).
std::vector<std::string_view> words_of(std::string_view text);

}  // namespace beeplo::contest
