// A Morse code table of the test kit's own, apart from the program's, and
// the symbols of a text.
//
// A code is written as dots and dashes (".-" is A). A symbol is what one
// code stands for: a letter ("A"), a figure, a sign (".") or a procedural
// signal written in angle brackets ("<AR>").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace beeplo::testkit {

struct MorseEntry {
  std::string symbol;
  std::string code;
};

class MorseTable {
 public:
  explicit MorseTable(std::vector<MorseEntry> entries);

  // International Morse (ITU-R M.1677): the letters, the figures,
  // . , ? / = - : and the procedural signals <AR> <SK> <KN> <BT> <AS>.
  // <BT> has the code of '=' (-...-); decoding it gives '=', which comes
  // first.
  static const MorseTable& international();

  // International Morse with the program's four signs written as
  // characters: ';' understood (...-.), '<' starting signal (-.-.-),
  // '>' end of message (.-.-.), '@' end of work (...-.-). Decoding gives
  // these characters; <AR> and <SK> can still be keyed.
  static const MorseTable& program_signs();

  // This table with symbol keyed as code. The entry replaces one of the
  // same symbol and comes first in decoding, ahead of any other symbol
  // with the same code.
  MorseTable with(std::string symbol, std::string code) const;

  // The code of a symbol; letters in either case.
  std::optional<std::string_view> code_of(std::string_view symbol) const;
  // The symbol of a code: the first entry that has it.
  std::optional<std::string_view> symbol_of(std::string_view code) const;

  const std::vector<MorseEntry>& entries() const { return entries_; }

 private:
  std::vector<MorseEntry> entries_;
};

enum class UnknownCharacters { reject, keep };

// The symbols of a text, in order, letters in upper case: at each place the
// longest symbol of the table that starts there ("<AR>" before '<'), and
// " " for each run of blanks, tabs and line ends between two symbols
// (leading and trailing ones are dropped). A character that starts no
// symbol of the table throws std::invalid_argument, or with `keep` is a
// symbol of its own (as the decoder's '#').
std::vector<std::string> text_symbols(std::string_view text, const MorseTable& table,
                                      UnknownCharacters unknown = UnknownCharacters::reject);

// The Levenshtein distance between two symbol sequences: the fewest
// symbols inserted, deleted or replaced to turn one into the other.
std::size_t edit_distance(const std::vector<std::string>& from, const std::vector<std::string>& to);

// The symbol errors of a decoded text against the text meant: the edit
// distance between their symbols (word gaps count as symbols), unknown
// characters kept.
std::size_t character_errors(std::string_view expected, std::string_view decoded,
                             const MorseTable& table);

}  // namespace beeplo::testkit
