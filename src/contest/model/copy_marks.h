// The errors of a copy, marked character by character.
//
// The copy is aligned with what was sent (the alignment with the fewest
// errors), so one missing character marks one character, not the rest of
// the call. Where two alignments have as few errors, a wrong character is
// preferred to a missing and an extra one, and a missing character comes
// before an extra one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace beeplo::contest {

enum class MarkKind {
  right,
  wrong,    // typed in place of the sent character
  missing,  // sent, not typed
  extra,    // typed, not sent
};

struct CopyMark {
  MarkKind kind = MarkKind::right;
  char sent = 0;   // 0 for an extra character
  char typed = 0;  // 0 for a missing character

  bool operator==(const CopyMark&) const = default;
};

// Both texts are compared in upper case, without the blanks around them.
std::vector<CopyMark> mark_copy(std::string_view sent, std::string_view typed);

// The marks that are not right.
int error_count(const std::vector<CopyMark>& marks);

// The text in upper case without the blanks around it.
std::string copy_form(std::string_view text);

}  // namespace beeplo::contest
