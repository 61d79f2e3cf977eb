// The copy check after the send practice: what was sent lined up against
// what the learner copied into the pad, character for character, and
// scored. Pure: the standard library only.
//
// Both texts are taken as words: letters in upper case (ASCII), every run
// of blanks, line ends and control characters one blank, none at either
// end. The alignment is the one of fewest edits (a character copied as
// another, one missed, one copied that was not sent); a blank copied as a
// character or the other way round costs two, so words keep to words.
// Only the sent characters count: a missed blank or an extra one between
// two words is no error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace beeplo {

// Where a character is missing from one of the two lined-up rows.
inline constexpr char copy_gap = '\0';

struct CopyError {
  std::string sent;    // the sent characters of one run of edits, "" when nothing was sent
  std::string copied;  // what was copied for them, "" when nothing was
  bool operator==(const CopyError&) const = default;
};

struct CharacterCount {
  int sent = 0;
  int right = 0;
  bool operator==(const CharacterCount&) const = default;
};

struct CopyCheck {
  // The two texts lined up, of the same length; copy_gap where one has no
  // character for the other's.
  std::string sent_row;
  std::string copied_row;
  int sent = 0;    // characters sent (blanks not counted)
  int copied = 0;  // characters copied
  int right = 0;   // sent characters copied as sent
  std::vector<CopyError> errors;
  // Counts by character (its byte); only characters sent have any.
  std::array<CharacterCount, 128> counts{};

  // Right of sent in whole percent, rounded down; 0 when nothing was sent.
  int percent() const { return sent == 0 ? 0 : right * 100 / sent; }
  // The characters missed, the worst first (the smallest share right, then
  // the most missed, then in code order), at most `most`.
  std::string work_on(std::size_t most = 10) const;
};

// A text as the check takes it (see above).
std::string copy_words(std::string_view text);

// Lines up the copy against what was sent (both as copy_words makes them).
// With `copy_start_lost` the pad's first rows scrolled away: the sent text
// before the copy's first character is not counted.
CopyCheck copy_check(std::string_view sent, std::string_view copied, bool copy_start_lost = false);

}  // namespace beeplo
