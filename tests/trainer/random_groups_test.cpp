/*
 * Checks the random number sequence and the text of random groups made from it. The fixture queues
 * the typed alphabet and the y/n answer, runs random_groups, and then reads the text back from the
 * shared buffer, checking that nothing behind its terminator was touched. The draws share one
 * state in the trainer, so a test that needs a repeatable text seeds it first. Texts with fixed
 * group lengths can be checked by position, while those with random lengths are split at line ends
 * and blanks.
 */
#include "trainer/random_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "trainer/trainer_screen_test.h"
#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;

// The values fit a state multiplied by 214013 with 2531011 added, of which bits 16 to 30 are
// drawn. Seed 1 gives 2745024, and divided by 65536 that is 41; seed 0 gives 2531011, and so 38.
TEST(RandomDraw, FollowsTheLinearCongruentialSequence) {
  random_seed(1);
  EXPECT_EQ(random_draw(), 41);
  EXPECT_EQ(random_draw(), 18467);
  EXPECT_EQ(random_draw(), 6334);
  random_seed(0);
  EXPECT_EQ(random_draw(), 38);
  // Starting from all ones shows a seed that replaces just the low 16 bits: the state would then
  // be 0xFFFF0007 instead of 7.
  trainer.random_state = 0xFFFFFFFF;
  random_seed(7);
  EXPECT_EQ(trainer.random_state, 7u) << "seeding clears the upper bits";
}

// A line of the generated text: its characters before the CR LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // Leaving here matters, since npos + 2 wraps to 1 and the loop would start over near the
    // beginning of the text.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> groups_of(const std::string& line) {
  std::vector<std::string> groups;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    // At the last group blank is npos, and substr cuts the oversized length to the end of the
    // line. Two blanks in a row give an empty group, which the length checks of the callers then
    // show.
    groups.push_back(line.substr(start, blank - start));
    if (blank == std::string::npos) return groups;
    start = blank + 1;
  }
}

class RandomGroupsTest : public testing::TrainerScreenTest {
 protected:
  // random_groups with the alphabet typed and the answer keys pressed; the
  // indices behind the text hold 'Q' before, so what is left of them shows.
  std::string generate(const std::string& alphabet, const std::vector<std::uint8_t>& answer) {
    // The fill stops at text_buffer_fill_end, so the bytes from there on keep their zeros and a
    // write beyond the limit can be seen.
    std::fill(trainer.text_buffer.begin(), trainer.text_buffer.begin() + text_buffer_fill_end, 'Q');
    type_line(alphabet);
    press(answer);
    random_groups();
    EXPECT_TRUE(std::all_of(trainer.text_buffer.begin() + text_buffer_fill_end,
                            trainer.text_buffer.end(), [](std::uint8_t b) { return b == 0; }))
        << "nothing written from text_buffer_fill_end on";
    const std::string text = buffer_text();
    const std::size_t end = text.size();
    EXPECT_TRUE(std::all_of(trainer.text_buffer.begin() + static_cast<std::ptrdiff_t>(end) + 1,
                            trainer.text_buffer.begin() + text_buffer_fill_end,
                            [](std::uint8_t b) { return b == 'Q'; }))
        << "the bytes behind the terminator keep their values";
    return text;
  }
};

TEST_F(RandomGroupsTest, FiveCharacterGroupsOfLettersAndFiguresFill50Lines) {
  random_seed(1);
  const std::string text = generate("", {'n'});
  // A line is 13 groups of 5 with 12 blanks between them, 77 characters, and 79 with its CR LF.
  // Lines are begun while the text is below 3900: the fiftieth starts at 49 * 79 = 3871, and the
  // text ends at 3950.
  ASSERT_EQ(text.size(), 3950u);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 50u);
  std::set<char> seen;
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 77u);
    const std::vector<std::string> groups = groups_of(line);
    ASSERT_EQ(groups.size(), 13u) << line;
    for (const std::string& group : groups) {
      ASSERT_EQ(group.size(), 5u) << line;
      for (const char c : group) {
        EXPECT_TRUE(std::isdigit(c) || std::islower(c)) << "no ':' to '@', no capital: " << c;
        seen.insert(c);
      }
    }
  }
  EXPECT_EQ(seen.size(), 36u) << "every letter and figure comes";
}

TEST_F(RandomGroupsTest, RandomLengthsEndLinesFrom77To86Characters) {
  // Several seeds, so that long and short last groups all come.
  std::set<std::size_t> lengths;
  std::set<std::size_t> line_lengths;
  for (const int seed : {0, 1, 2, 3, 255}) {
    SCOPED_TRACE(seed);
    random_seed(static_cast<std::uint16_t>(seed));
    const std::string text = generate("", {'Y'});
    // The last line can start at 3899 at the latest, and the longest one takes 86 characters and
    // its CR LF: 3899 + 88 = 3987.
    EXPECT_LE(text.size(), 3987u);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(text.size() - lines.back().size() - 2, 3900u) << "the last line starts below 3900";
    EXPECT_GE(text.size() - lines.back().size() - 2 + 79, 3900u) << "no line more than needed";
    for (const std::string& line : lines) {
      ASSERT_GE(line.size(), 77u);
      // A line that has reached 77 characters gets no further group. At 76 one more is added, at
      // most a blank and 9 characters, which makes 86.
      ASSERT_LE(line.size(), 86u);
      line_lengths.insert(line.size());
      for (const std::string& group : groups_of(line)) lengths.insert(group.size());
    }
  }
  EXPECT_EQ(lengths, (std::set<std::size_t>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(line_lengths.contains(77) && line_lengths.contains(86))
      << "the shortest and longest lines";
}

TEST_F(RandomGroupsTest, ATypedAlphabetIsUsedExactlyAsTyped) {
  struct Case {
    std::string alphabet;
    std::set<char> characters;
  };
  const Case cases[] = {
      {"ABC", {'A', 'B', 'C'}},
      {"x", {'x'}},
      {"k m", {'k', ' ', 'm'}},  // a typed blank is a blank inside a group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alphabet);
    random_seed(5);
    const std::string text = generate(c.alphabet, {'n'});
    ASSERT_EQ(text.size(), 3950u);
    std::set<char> seen;
    for (std::size_t line = 0; line < 50; ++line) {
      for (std::size_t group = 0; group < 13; ++group) {
        // Cut by position, as a blank from the alphabet would split a group in groups_of. Lines
        // are 79 apart and groups 6, so the third group of the second line starts at 79 + 12 = 91.
        const std::string characters = text.substr(line * 79 + group * 6, 5);
        seen.insert(characters.begin(), characters.end());
      }
    }
    EXPECT_EQ(seen, c.characters);
  }
}

TEST_F(RandomGroupsTest, NeitherQuestionCanBeCancelledAndTheBoxStaysFor20Ticks) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::vector<std::string> box;
  press({key_escape});  // does nothing to the line being typed
  probe([&] {
    first = {text_at(7, 16, 49), text_at(9, 6, 8), std::to_string(sim.cell(5, 3).attribute)};
  });
  type_line("AB");
  // Escape, x and Enter do not answer the question; the N queued after the probe does, which also
  // shows that a capital is accepted.
  press({key_escape, 'x', key_enter});
  probe([&] { second = {text_at(7, 30, 17), text_at(9, 27, 23)}; });
  press({'N'});
  const Nanoseconds answered = at_;
  probe([&] { box = {text_at(8, 33, 15), std::to_string(sim.cell(6, 20).attribute)}; });
  random_seed(3);
  random_groups();
  EXPECT_EQ(first, (std::vector<std::string>{"* CREATE RANDOM * - Empty Input = Letters/Figures",
                                             "random: ", "7"}));
  EXPECT_EQ(second, (std::vector<std::string>{"* CREATE RANDOM *", "Random Group Length y/n"}));
  EXPECT_EQ(box[0], "CREATING RANDOM");
  EXPECT_EQ(box[1], "112") << "the box's frame in 0x70";
  const Nanoseconds tick = platform::tick_time_ns(1);
  // The answer falls somewhere within a tick, so waiting for the 20th tick from there takes more
  // than 19 tick lengths and at most 20. The 2 ns allow for rounding.
  EXPECT_GT(sim.now() - answered, 19 * tick - 2) << "until the 20th tick";
  EXPECT_LE(sim.now() - answered, 20 * tick + 2);
  const std::string text = buffer_text();
  EXPECT_EQ(text.size(), 3950u) << "five-character groups";
  EXPECT_EQ(text.find_first_not_of("AB \r\n"), std::string::npos);
  EXPECT_EQ(sim.row_text(8).find("CREATING"), std::string::npos) << "the box is closed";
}

TEST_F(RandomGroupsTest, EachFillDrawsOnAndTheSameSeedGivesTheSameText) {
  random_seed(9);
  const std::string first = generate("", {'n'});
  // No new seed here: the draws go on from the state the first fill left, so the text differs.
  // Seeding with 9 again brings the first text back.
  const std::string second = generate("", {'n'});
  EXPECT_NE(first, second);
  random_seed(9);
  EXPECT_EQ(generate("", {'n'}), first);
}

}  // namespace
}  // namespace beeplo
