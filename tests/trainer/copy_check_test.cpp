// The copy check's alignment and score, and the Koch course's rules: pure,
// as tables.
#include "trainer/copy_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "trainer/koch_course.h"
#include "trainer/random_groups.h"
#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

// The lined-up rows with '_' for a gap.
std::string shown(const std::string& row) {
  std::string out = row;
  std::replace(out.begin(), out.end(), copy_gap, '_');
  return out;
}

TEST(CopyCheck, LinesUpTheCopyAgainstWhatWasSent) {
  struct Case {
    const char* what;
    const char* sent;
    const char* copied;
    // True when the beginning of the copy is gone. Sent text before the first copied character is
    // then left out of the row, the count and the errors: AAA BBB CCC counts 6 characters sent,
    // not 9.
    bool start_lost;
    const char* sent_row;
    const char* copied_row;
    // The three counts leave out blanks: CQ TEST DE is 8 characters sent, of which 4 were copied
    // right.
    int sent_count;
    int copied_count;
    int right;
    // Pairs of sent and copied text in the order of the rows, with an empty string on the side
    // that has nothing. Neighbouring characters missed together make one entry, so a lost TEST is
    // one error, not four.
    std::vector<CopyError> errors;
  };
  const Case cases[] = {
      {"all right, in any case and spacing",
       "CQ DE\rDL1ABC",
       "  cq   de dl1abc\r",
       false,
       "CQ DE DL1ABC",
       "CQ DE DL1ABC",
       10,
       10,
       10,
       {}},
      {"a character copied as another",
       "PARIS PARIS",
       "paris pahis",
       false,
       "PARIS PARIS",
       "PARIS PAHIS",
       10,
       10,
       9,
       {{"R", "H"}}},
      {"a word missed",
       "CQ TEST DE",
       "cq de",
       false,
       "CQ TEST DE",
       "CQ_____ DE",
       8,
       4,
       4,
       {{"TEST", ""}}},
      {"a word copied that was not sent",
       "CQ DE",
       "cq xx de",
       false,
       "CQ___ DE",
       "CQ XX DE",
       4,
       6,
       4,
       {{"", "XX"}}},
      {"the last word not copied (the learner stopped)",
       "AB CD EF",
       "ab cd",
       false,
       "AB CD EF",
       "AB CD___",
       6,
       4,
       4,
       {{"EF", ""}}},
      {"words run together: no error", "CQ DE", "cqde", false, "CQ DE", "CQ_DE", 4, 4, 4, {}},
      {"a character missed in a word", "KMUR", "kur", false, "KMUR", "K_UR", 4, 3, 3, {{"M", ""}}},
      {"the pad's first rows scrolled away: the sent text before the copy is not counted",
       "AAA BBB CCC",
       "bbb ccx",
       true,
       "BBB CCC",
       "BBB CCX",
       6,
       6,
       5,
       {{"C", "X"}}},
      {"the same copy with the pad's start kept: the first word missed",
       "AAA BBB CCC",
       "bbb ccx",
       false,
       "AAA BBB CCC",
       "____BBB CCX",
       9,
       6,
       5,
       {{"AAA", ""}, {"C", "X"}}},
      {"nothing sent", "", "abc", false, "___", "ABC", 0, 3, 0, {{"", "ABC"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CopyCheck check = copy_check(copy_words(c.sent), copy_words(c.copied), c.start_lost);
    // The two rows are equally long, because a gap fills whichever side lacks a character. A
    // missed word takes its blank along: TEST leaves five gaps, not four.
    EXPECT_EQ(shown(check.sent_row), c.sent_row);
    EXPECT_EQ(shown(check.copied_row), c.copied_row);
    EXPECT_EQ(check.sent, c.sent_count);
    EXPECT_EQ(check.copied, c.copied_count);
    EXPECT_EQ(check.right, c.right);
    EXPECT_EQ(check.errors, c.errors);
  }
}

TEST(CopyCheck, CountsEachCharacterAndNamesTheWorstToWorkOn) {
  // S copied wrong 2 of 3 times, H 1 of 1, E 1 of 4; the rest right.
  const CopyCheck check = copy_check(copy_words("SEE SHE SEEN"), copy_words("HEE 5HE SEIN"));
  EXPECT_EQ(check.counts['S'], (CharacterCount{3, 1}));
  EXPECT_EQ(check.counts['H'], (CharacterCount{1, 1}));
  EXPECT_EQ(check.counts['E'], (CharacterCount{5, 4}));
  EXPECT_EQ(check.counts['N'], (CharacterCount{1, 1}));
  // The smallest share right comes first: S has 1 of 3 and E 4 of 5, while H and N, with nothing
  // missed, are not named.
  EXPECT_EQ(check.work_on(), "SE");
  EXPECT_EQ(check.percent(), 70);  // 7 of 10
  EXPECT_EQ(check.work_on(1), "S");
  // Equal shares right: the more often missed first (B before A), then in
  // code order (C before D).
  const CopyCheck ties = copy_check(copy_words("AB AB BB BB DC"), copy_words("XX AB XX BB XX"));
  // C and D were each sent once and missed. A has 1 of 2 right and B 3 of 6, the same half, but B
  // was missed three times and A once.
  EXPECT_EQ(ties.work_on(), "CDBA");
}

TEST(KochCourse, TheTypedAlphabetIsALessonWhenItIsTheOrdersFirstCharacters) {
  const KochCourse course;
  KochCourse own;
  own.order = "ABCD";
  struct Case {
    const KochCourse& course;
    const char* alphabet;
    int lesson;
  };
  // Lesson n is the first n + 1 characters of the order, so the 41 of the usual order make 40
  // lessons. Case, sequence and repeats do not matter, but the set must be complete: KMR skips U
  // and gives 0, the value for no lesson.
  const Case cases[] = {
      {course, "KM", 1},
      {course, "mk", 1},
      {course, "KMU", 2},
      {course, "KMMK", 1},
      {course, "KMR", 0},
      {course, "K", 0},
      {course, "", 0},
      {course, "KM ", 0},
      {course, "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X", 40},
      {own, "ba", 1},
      {own, "KM", 0},
      {own, "ABCDE", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alphabet);
    EXPECT_EQ(c.course.lesson_of(c.alphabet), c.lesson);
  }
  EXPECT_EQ(course.lessons(), 40);
  EXPECT_EQ(course.characters(2), "KMU");
}

TEST(KochCourse, TheNextLessonNeedsNinetyPercentOfAHundredCharacters) {
  struct Case {
    int sent;
    int right;
    bool passed;
  };
  // Both limits count, so 99 of 99 is too few characters. The share is compared unrounded: 180 of
  // 201 is 89.55 %, which would pass if it were first rounded to 90.
  const Case cases[] = {{100, 90, true},  {100, 89, false},  {99, 99, false},
                        {200, 180, true}, {201, 180, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.right) + " of " + std::to_string(c.sent));
    EXPECT_EQ(koch_passed(c.sent, c.right), c.passed);
  }
}

TEST(KochCourse, AnOrderOfTheLearnersOwnIsDistinctCharactersThatMorseHas) {
  struct Case {
    const char* text;
    std::optional<std::string> order;
  };
  // Blanks are dropped and letters made capitals before the check. A single character is refused
  // too, since lesson 1 already needs two.
  const Case cases[] = {{"k m u r", "KMUR"}, {"ab?", "AB?"},        {"ABA", std::nullopt},
                        {"A", std::nullopt}, {"AB!", std::nullopt}, {"AB[", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(koch_order_read(c.text), c.order);
  }
}

// How often each character stands in the practice text.
std::array<int, 128> text_counts() {
  std::array<int, 128> counts{};
  for (const std::uint8_t byte : trainer.text_buffer) {
    // The text ends at the first zero byte; whatever the buffer holds behind it is not practice
    // text.
    if (byte == 0) break;
    // Blanks and line ends are not counted, and the mask keeps the index inside the 128 counters.
    if (byte > ' ') ++counts[byte & 0x7F];
  }
  return counts;
}

TEST(KochCourse, TheDrawnGroupsFavourTheNewCharacterAndTheWeakOnes) {
  constexpr std::uint16_t seed = 4711;
  SCOPED_TRACE("random_seed " + std::to_string(seed));
  trainer.reset();
  // A fixed seed makes the draw repeatable, so the limits on the shares below cannot fail by
  // chance from one run to the next.
  random_seed(seed);
  const KochCourse course;
  // Lesson 4 (K M U R E): E, the new one, about a third of the time.
  std::string alphabet = koch_lesson_alphabet(course, 4);
  random_groups_fill(
      std::span(reinterpret_cast<const std::uint8_t*>(alphabet.data()), alphabet.size()), false);
  std::array<int, 128> counts = text_counts();
  const int total = counts['K'] + counts['M'] + counts['U'] + counts['R'] + counts['E'];
  EXPECT_EQ(total, 50 * 13 * 5) << "only the lesson's characters";
  // With a third of the 3250 characters going to E, about 1083, the other four get about 542 each.
  // The limit of one and a half times leaves room for the spread of the draw.
  for (const char c : {'K', 'M', 'U', 'R'}) EXPECT_GT(counts['E'], 3 * counts[c] / 2) << c;
  EXPECT_NEAR(static_cast<double>(counts['E']) / total, 1.0 / 3, 0.05);

  // Weak characters: K missed half the time, M never, U not sent lately
  // (in the lesson: drawn as often as M); P missed always, outside the
  // lesson but sent.
  CharacterCounts recent{};
  // Sent, then right, as in the counts of a copy check.
  recent['K'] = {10, 5};
  recent['M'] = {10, 10};
  recent['P'] = {4, 0};
  alphabet = weak_alphabet(recent, "KMU");
  // The number of copies sets the weight: one, plus 20 times the share missed. K missed 5 of 10
  // gives 1 + 10 = 11, and P missed 4 of 4 gives 21.
  EXPECT_EQ(std::count(alphabet.begin(), alphabet.end(), 'K'), 11);
  EXPECT_EQ(std::count(alphabet.begin(), alphabet.end(), 'M'), 1);
  EXPECT_EQ(std::count(alphabet.begin(), alphabet.end(), 'U'), 1);
  EXPECT_EQ(std::count(alphabet.begin(), alphabet.end(), 'P'), 21);
  random_groups_fill(
      std::span(reinterpret_cast<const std::uint8_t*>(alphabet.data()), alphabet.size()), false);
  counts = text_counts();
  EXPECT_GT(counts['P'], counts['K']);
  // K stands in the alphabet 11 times as often as M or U, so a factor of 5 shows the weighting
  // with a wide margin.
  EXPECT_GT(counts['K'], 5 * counts['M']);
  EXPECT_GT(counts['K'], 5 * counts['U']);
  // Characters that are not weak keep their single copy and must still turn up in the groups.
  EXPECT_GT(counts['M'], 0);
  EXPECT_GT(counts['U'], 0);
}

}  // namespace
}  // namespace beeplo
