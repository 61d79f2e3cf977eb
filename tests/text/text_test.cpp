/*
 * Checks the text helpers, mostly with tables of cases: ASCII-only case and character classes,
 * trimming and splitting, Morse speeds, edit distance, partial calls with wildcards, and digits
 * sent as letters. The tests share no state, but the last one runs on a fixture that builds a
 * Turkish locale in a temporary folder, makes it the locale of the whole process and puts the C
 * locale back afterwards. Under it these helpers, and those of qso, must still turn every i into a
 * plain ASCII I.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qso/words.h"

namespace beeplo::text {
namespace {

TEST(Text, CaseAndClassesAreAsciiOnly) {
  EXPECT_EQ(upper("ik2abc/p 5nn"), "IK2ABC/P 5NN");
  EXPECT_EQ(upper("\xC4\xB1 \xE9z`{@["), "\xC4\xB1 \xE9Z`{@[")
      << "bytes beyond ASCII and the neighbours of the letters stay";
  EXPECT_EQ(lower('Q'), 'q');
  EXPECT_EQ(lower('@'), '@');
  struct Case {
    char c;
    bool letter, digit, blank, space;
  };
  for (const Case& k : std::vector<Case>{{'a', true, false, false, false},
                                         {'Z', true, false, false, false},
                                         {'0', false, true, false, false},
                                         {'9', false, true, false, false},
                                         {' ', false, false, true, true},
                                         {'\t', false, false, true, true},
                                         {'\n', false, false, false, true},
                                         {'\xE9', false, false, false, false},
                                         {'_', false, false, false, false}}) {
    // The failure message prints the code as a number, since a tab, a line feed or the lone byte
    // 0xE9 would not be readable as a character.
    EXPECT_EQ(is_letter(k.c), k.letter) << int(k.c);
    EXPECT_EQ(is_digit(k.c), k.digit) << int(k.c);
    EXPECT_EQ(is_alnum(k.c), k.letter || k.digit) << int(k.c);
    EXPECT_EQ(is_blank(k.c), k.blank) << int(k.c);
    EXPECT_EQ(is_space(k.c), k.space) << int(k.c);
  }
  EXPECT_TRUE(equal_ignoring_case("dl1abc", "DL1ABC"));
  EXPECT_FALSE(equal_ignoring_case("dl1abc", "DL1AB"));
  EXPECT_FALSE(equal_ignoring_case("@", "`")) << "0x40 and 0x60 differ only in the case bit";
}

TEST(Text, TrimAndWords) {
  EXPECT_EQ(trimmed(" \t K1ABC 599 \t"), "K1ABC 599");
  EXPECT_EQ(trimmed("  "), "");
  EXPECT_EQ(trimmed("a\r"), "a\r") << "a line end is no blank: a line's reader sees it";
  // Words break at line ends as well as at blanks, and a run of separators such as CR LF counts as
  // one, so no empty word appears between FER and CALL.
  EXPECT_EQ(words_of("  TNX\tFER\r\nCALL  "),
            (std::vector<std::string_view>{"TNX", "FER", "CALL"}));
  EXPECT_TRUE(words_of(" \t\n").empty());
}

TEST(Text, UnitOfASpeedIsRoundedOnce) {
  struct Case {
    double wpm;
    std::int64_t unit_ns;
  };
  // A unit is 1.2 s divided by the speed: 1 200 000 000 / 28 = 42 857 142.86 goes to the nearest
  // nanosecond, 42 857 143. Zero and negative speeds give the unit of 1 wpm, not a division by
  // zero or a negative length.
  for (const Case& c : std::vector<Case>{{20, 60'000'000},
                                         {28, 42'857'143},  // 42 857 142.86
                                         {7, 171'428'571},  // 171 428 571.43
                                         {0, 1'200'000'000},
                                         {-3, 1'200'000'000}}) {
    EXPECT_EQ(unit_ns_at_wpm(c.wpm), c.unit_ns) << c.wpm << " wpm";
  }
  // Five characters count as one word, so 100 cpm is 20 wpm and 140 cpm is 28 wpm.
  EXPECT_EQ(unit_ns_at_cpm(100), unit_ns_at_wpm(20));
  EXPECT_EQ(unit_ns_at_cpm(140), 42'857'143);
  EXPECT_DOUBLE_EQ(wpm_of_unit_ns(60'000'000), 20.0);
  EXPECT_EQ(wpm_of_unit_ns(0), 0.0);
  // 52 / 5 = 10.4 goes down and 53 / 5 = 10.6 goes up, so the result is rounded to the nearest
  // whole speed, not cut off.
  EXPECT_EQ(wpm_of_cpm(52), 10);
  EXPECT_EQ(wpm_of_cpm(53), 11);
  EXPECT_EQ(wpm_of_cpm(270), 54);
}

TEST(Text, OneFault) {
  struct Case {
    const char* read;
    const char* word;
    int distance;
  };
  for (const Case& c : std::vector<Case>{{"DL1ABC", "DL1ABC", 0},
                                         {"DL1ABD", "DL1ABC", 1},   // wrong
                                         {"DL1AC", "DL1ABC", 1},    // missing
                                         {"DL1ABCC", "DL1ABC", 1},  // extra
                                         {"XDL1ABC", "DL1ABC", 1},  // extra at the start
                                         {"DL1BAC", "DL1ABC", 2},   // two swapped: two faults
                                         {"DL1", "DL1ABC", 3},
                                         {"", "E", 1}}) {
    EXPECT_EQ(edit_distance(c.read, c.word), c.distance) << c.read << " " << c.word;
    // An exact match is no fault either: one_fault holds at a distance of exactly 1, neither 0 nor
    // 2.
    EXPECT_EQ(one_fault(c.read, c.word), c.distance == 1) << c.read << " " << c.word;
  }
  EXPECT_EQ(edit_distance("DL1#BC", "DL1ABC", '#'), 0) << "the wildcard stands for one character";
  EXPECT_EQ(edit_distance("DL1#BC", "DL1ABC"), 1);
}

TEST(Text, PartialCalls) {
  struct Case {
    const char* partial;
    const char* call;
    bool fits;
  };
  // The known characters must stand at the beginning or the end of the call, and there must be at
  // least two of them. A wildcard in front ties them to the end, while one behind leaves both
  // open, which is why ABC? fits DL1ABC as well as ABC1X.
  for (const Case& c :
       std::vector<Case>{{"DL1?", "DL1ABC", true},
                         {"?ABC", "DL1ABC", true},
                         {"DL?BC", "DL1ABC", true},
                         {"DL1#BC", "DL1ABC", true},
                         {"ABC?", "DL1ABC", true},  // the end copied, asked
                         {"ABC?", "ABC1X", true},
                         {"DL2?", "DL1ABC", false},
                         {"?DL1", "DL1ABC", false},  // a leading wildcard: the end is known
                         {"1A?", "DL1ABC", false},   // neither beginning nor end
                         {"DL?", "DL1ABC", true},    // two known characters are enough
                         {"BC?", "DL1ABC", true},
                         {"D?", "DL1ABC", false},  // one known character is too few
                         {"?", "DL1ABC", false},
                         {"DL1?", "", false}}) {
    EXPECT_EQ(partial_call_fits(c.partial, c.call), c.fits) << c.partial << " " << c.call;
  }
  EXPECT_TRUE(is_partial_call("DL1?"));
  EXPECT_TRUE(is_partial_call("DL#ABC"));
  EXPECT_FALSE(is_partial_call("DL1ABC"));
  EXPECT_EQ(partial_call_known("?DL#1?"), "DL1");
}

TEST(Text, CutNumbers) {
  const std::string signs = "0123456789TtAUVEBDNnOoKx ";
  // Both tables run parallel to signs, with -1 for a character that stands for no digit; the size
  // checks come first because the loop indexes all three with the same i.
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7,  8,  9,  0,  0, 1,
                                2, 3, 5, 7, 8, 9, 9, -1, -1, -1, -1, -1};
  // An exchange's: no U, V, B, D (TU, DE are words there); O for 0.
  const std::vector<int> exchange = {0,  1,  2, 3,  4,  5, 6, 7, 8, 9,  0,  0, 1,
                                     -1, -1, 5, -1, -1, 9, 9, 0, 0, -1, -1, -1};
  ASSERT_EQ(signs.size(), all.size());
  ASSERT_EQ(signs.size(), exchange.size());
  for (std::size_t i = 0; i < signs.size(); ++i) {
    EXPECT_EQ(cut_digit_value(signs[i]), all[i]) << signs[i];
    EXPECT_EQ(cut_digit_value(signs[i], CutLetters::exchange), exchange[i]) << signs[i];
  }
}

// The trainers' text in a Turkish locale, where the locale's upper case of
// 'i' is no ASCII letter (the dotted capital I): the locale is made for the
// test from Debian's locale sources.
class TurkishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "beeplo-tr-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    // Kept before localedef runs, because TearDown is called even when SetUp fails part way and
    // needs the path to remove the folder.
    folder_ = name;
    const std::string make =
        "localedef -i tr_TR -f UTF-8 '" + (folder_ / "tr_TR.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0)
        << "localedef (Debian's locales, scripts/install-deps.sh) makes tr_TR.UTF-8";
    ::setenv("LOCPATH", folder_.c_str(), 1);
    // LOCPATH has to be set by now, as setlocale looks there for the locale just built.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr);
    // Without this check the test could pass in a locale where i has its usual capital, and would
    // prove nothing.
    ASSERT_NE(std::toupper('i'), 'I') << "the locale is in effect";
  }
  void TearDown() override {
    // The locale belongs to the process, so it would otherwise carry over into tests that run
    // later.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(TurkishLocale, TheTrainersKeepEveryI) {
  EXPECT_EQ(upper("ik2abc"), "IK2ABC");
  EXPECT_TRUE(equal_ignoring_case("istanbul", "ISTANBUL"));
  EXPECT_TRUE(is_letter('i'));
  EXPECT_EQ(qso::call_text("ik2abc"), "IK2ABC");
  EXPECT_EQ(qso::sendable_name("Mauritius"), "MAURITIUS");
  EXPECT_EQ(qso::comparable(" mauritius  island "), "MAURITIUS ISLAND");
  EXPECT_EQ(qso::report_value("5nn", false), 599);
}

}  // namespace
}  // namespace beeplo::text
