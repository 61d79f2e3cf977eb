/*
 * Checks a Morse table's lookups both ways, symbol to code and code to symbol, then the text
 * functions that depend on them. A table comes from international() or program_signs(), and with()
 * derives a changed one from it. text_symbols cuts text into a table's symbols, and
 * character_errors counts edits over such symbols, so a prosign weighs as much as a letter.
 */
#include "testkit/morse_code.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace beeplo::testkit {
namespace {

using Symbols = std::vector<std::string>;

TEST(MorseTableTest, InternationalCodes) {
  const MorseTable& table = MorseTable::international();
  struct Case {
    const char* symbol;
    const char* code;
  };
  // A sample across the kinds of entry, as the recommendation lists them.
  for (const Case& c :
       {Case{"A", ".-"}, Case{"Q", "--.-"}, Case{"Y", "-.--"}, Case{"0", "-----"},
        Case{"4", "....-"}, Case{"9", "----."}, Case{".", ".-.-.-"}, Case{",", "--..--"},
        Case{"?", "..--.."}, Case{"/", "-..-."}, Case{"=", "-...-"}, Case{"-", "-....-"},
        Case{":", "---..."}, Case{"<AR>", ".-.-."}, Case{"<SK>", "...-.-"}, Case{"<KN>", "-.--."},
        Case{"<BT>", "-...-"}, Case{"<AS>", ".-..."}}) {
    EXPECT_EQ(table.code_of(c.symbol), c.code) << c.symbol;
  }
  EXPECT_EQ(table.code_of("q"), "--.-");
  // 26 letters, 10 digits, 7 punctuation marks and 5 prosigns make 48 entries, so the set below
  // must hold 47 codes.
  EXPECT_EQ(table.entries().size(), 26u + 10 + 7 + 5);
  // Every code but -...- (= and <BT>) stands for one symbol only.
  std::set<std::string> codes;
  for (const MorseEntry& entry : table.entries()) codes.insert(entry.code);
  EXPECT_EQ(codes.size(), table.entries().size() - 1);
  // Both = and <BT> key as -...-, but decoding can give just one symbol, and that is the plain
  // character.
  EXPECT_EQ(table.symbol_of("-...-"), "=");
  EXPECT_EQ(table.symbol_of("........"), std::nullopt);
  EXPECT_EQ(table.code_of("@"), std::nullopt);
}

TEST(MorseTableTest, ProgramSignsDecodeAsCharactersAndProsignsStillKey) {
  const MorseTable& table = MorseTable::program_signs();
  EXPECT_EQ(table.symbol_of("...-.-"), "@");
  EXPECT_EQ(table.symbol_of(".-.-."), ">");
  EXPECT_EQ(table.symbol_of("-.-.-"), "<");
  EXPECT_EQ(table.symbol_of("...-."), ";");
  EXPECT_EQ(table.code_of("<SK>"), "...-.-");
  EXPECT_EQ(table.code_of("<"), "-.-.-");

  // A second entry for a symbol replaces the first.
  const MorseTable changed = table.with("@", ".--.-.");
  EXPECT_EQ(changed.code_of("@"), ".--.-.");
  // <SK> has this code too and was hidden behind @; once @ moves to another code, the lookup
  // reaches it.
  EXPECT_EQ(changed.symbol_of("...-.-"), "<SK>");
  EXPECT_EQ(changed.entries().size(), table.entries().size());
  EXPECT_THROW(table.with("!", "..x"), std::invalid_argument);
}

TEST(TextSymbolsTest, SplitsIntoSymbolsAndWordGaps) {
  EXPECT_EQ(text_symbols("  cq <ar>  de\tdl1\n\r", MorseTable::international()),
            (Symbols{"C", "Q", " ", "<AR>", " ", "D", "E", " ", "D", "L", "1"}));
  // The longest symbol wins: "<AR>" is a prosign, a lone '<' a character.
  EXPECT_EQ(text_symbols("<<AR>", MorseTable::program_signs()), (Symbols{"<", "<AR>"}));
  EXPECT_THROW(text_symbols("CQ!", MorseTable::international()), std::invalid_argument);
  // An unclosed prosign finds no match, because this table has no lone '<' to fall back on.
  EXPECT_THROW(text_symbols("<AR", MorseTable::international()), std::invalid_argument);
  EXPECT_EQ(text_symbols("c#! x", MorseTable::international(), UnknownCharacters::keep),
            (Symbols{"C", "#", "!", " ", "X"}));
}

TEST(TextSymbolsTest, CharacterErrorsCountEditsOfSymbols) {
  const MorseTable& table = MorseTable::international();
  struct Case {
    const char* expected;
    const char* decoded;
    std::size_t errors;
  };
  // A lost or added space costs one edit, like a character. <AR> is one symbol against five in
  // .-.-., so one substitution and four insertions make 5. The count is not divided by the length,
  // so EE against nothing gives 2.
  for (const Case& c : {Case{"CQ DE DL1ABC", "cq de dl1abc", 0}, Case{"CQ DE", "CQ DF", 1},
                        Case{"CQ DE", "CQDE", 1}, Case{"CQ DE", "C Q DE", 1},
                        Case{"<AR>", ".-.-.", 5}, Case{"PARIS", "#ARI", 2}, Case{"", "EE", 2}}) {
    EXPECT_EQ(character_errors(c.expected, c.decoded, table), c.errors)
        << c.expected << " / " << c.decoded;
  }
}

}  // namespace
}  // namespace beeplo::testkit
