// The copy check after the send practice, on the simulated machine: the
// results window as cells, what counts as sent (through a jump, up to an
// Escape), the empty pad's return as before, and K and W filling the
// practice text with the course's groups.
#include "trainer/copy_check_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "interrupt/interrupt_state.h"
#include "machine/loop_timing.h"
#include "settings/trainer_files.h"
#include "trainer/course_storage.h"
#include "trainer/random_groups.h"
#include "trainer/send_practice.h"
#include "trainer/trainer_screen_test.h"

namespace beeplo {
namespace {

using testing::ms;
using testing::seconds;

class CopyCheckScreen : public testing::TrainerScreenTest {
 protected:
  // Runs the practice with the copy typed into the pad at once, the end
  // line's key at `end`, and a look at the results window after it.
  void practice(const std::string& text, const std::string& copy, platform::Nanoseconds end) {
    buffer_fill(text);
    sim.type_text_at(ms(10), copy, ms(20));
    sim.type_at(end, '\r');
    at_ = end;
  }
  std::vector<std::string> window() const {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
      std::string row = sim.row_text(r);
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return rows;
  }
  std::string file_text() const {
    const std::vector<std::uint8_t> bytes = testing::file_bytes(dir.path() / "TRAINERS.INI");
    return {bytes.begin(), bytes.end()};
  }
  testing::TempDir dir;
};

TEST_F(CopyCheckScreen, TheResultsWindowShowsTheCopyLinedUpAndScored) {
  practice("CQ TEST DE PARIS", "cq de pahis", seconds(30));
  std::vector<std::string> rows;
  std::vector<std::uint8_t> attributes;
  probe([&] {
    rows = window();
    for (int c = 13; c < 13 + 16; ++c) attributes.push_back(sim.cell(5, c).attribute);
  });
  press({key_enter});
  send_practice();
  // A row of the window: the frame around 76 cells (the margin outside).
  const auto framed = [](const std::string& inside) {
    return " \xBA" + inside + std::string(76 - inside.size(), ' ') + "\xBA";
  };
  const std::string empty = framed("");
  const std::string top = " \xC9" + std::string(76, '\xCD') + "\xBB";
  const std::string separator = " \xC7" + std::string(76, '\xC4') + "\xB6";
  const std::string bottom = " \xC8" + std::string(76, '\xCD') + "\xBC";
  const std::vector<std::string> expected = {
      top,
      empty,
      framed(std::string(19, ' ') + "* * * *  C O P Y   C H E C K  * * * *"),
      separator,
      framed(" Sent      CQ TEST DE PARIS"),
      framed(" Copied    CQ\xB0\xB0\xB0\xB0\xB0 DE PAHIS"),
      empty,
      empty,
      empty,
      empty,
      empty,
      empty,
      empty,
      framed(" Accuracy  61 %   8 of 13 characters right, 9 copied"),
      empty,
      framed(" Errors    TEST\x1A(none)   R\x1AH"),
      empty,
      empty,
      empty,
      framed(" Work on   T R E S"),
      framed(" Course    Koch course at lesson 1 (KM): K for its groups"),
      empty,
      separator,
      framed("   Enter/Esc = Back    H = History    K = Lesson 1    W = Weak Characters"),
      bottom,
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r], expected[r]) << "row " << r;
  }
  // The lined-up rows' differing cells in inverse: the missed word and R/H.
  std::vector<std::uint8_t> marked(16, 0x07);
  for (const int c : {2, 3, 4, 5, 6, 13}) marked[static_cast<std::size_t>(c)] = 0x70;
  EXPECT_EQ(attributes, marked);
  EXPECT_EQ(interrupts.edit_capture, 0);
}

// What counts as sent: a case for each way a practice goes.
struct SentCase {
  const char* name;  // of the test
  const char* what;
  std::string text;
  std::string copy;
  std::uint8_t key;
  double key_unit;  // when, in Morse units
  const char* accuracy;
};

class CopyCheckSent : public CopyCheckScreen, public ::testing::WithParamInterface<SentCase> {};

TEST_P(CopyCheckSent, CountsWhatWasKeyed) {
  const SentCase& c = GetParam();
  SCOPED_TRACE(c.what);
  buffer_fill(c.text);
  const double unit = static_cast<double>(settings.send_unit_factor) * settings.loop_speed *
                      static_cast<double>(loop_step_ns(LoopStep::countdown));
  sim.key_code_at(static_cast<platform::Nanoseconds>(c.key_unit * unit), c.key);
  sim.type_text_at(ms(200), c.copy, ms(20));
  std::string accuracy;
  sim.probe_at(seconds(60) + ms(50), [&] { accuracy = text_at(13, 13, 41); });
  if (c.key != key_escape) sim.type_at(seconds(60), '\r');  // the end line
  sim.key_code_at(seconds(60) + ms(100), key_escape);
  send_practice();
  EXPECT_EQ(accuracy, c.accuracy);
}

INSTANTIATE_TEST_SUITE_P(
    Practices, CopyCheckSent,
    ::testing::Values(SentCase{"AJumpWithF4",
                               "F4 jumps from after K to U: K, then U R, a word of their own",
                               "KM" + std::string(499, '#') + "UR",  // '#' is skipped
                               "k ur", static_cast<std::uint8_t>(key_f1 + 3), 1,
                               "100 %   3 of 3 characters right, 3 copied"},
                      SentCase{"EscapeHalfWay",
                               "Escape in the second word's P: what was sent up to it",
                               "PARIS PARIS", "paris p", key_escape, 52,
                               "100 %   6 of 6 characters right, 6 copied"}),
    [](const ::testing::TestParamInfo<SentCase>& test) { return std::string(test.param.name); });

TEST_F(CopyCheckScreen, AnEmptyPadReturnsAsBeforeAtTheEndLinesKey) {
  // The end line's key lands in the pad: a blank, or a letter that is no
  // copy of anything.
  for (const std::uint8_t key : {std::uint8_t{' '}, std::uint8_t{'x'}}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(key)));
    buffer_fill("EE");
    at_ += seconds(5);
    sim.type_at(at_, key);
    send_practice();
    EXPECT_EQ(sim.now(), at_);
    EXPECT_EQ(text_at(0, 0, 17), " * *   E N D  * *") << "the practice screen left for the menu";
    EXPECT_TRUE(trainer.history.empty());
  }
}

TEST_F(CopyCheckScreen, KAfterAPassedLessonKeepsTheNextOneAndFillsItsGroups) {
  settings.settings_path = (dir.path() / "BEEPLO.INI").string();
  std::ofstream(dir.path() / "TRAINERS.INI") << "version = 1\n[contest]\nnoise = 4\n";
  // Random to Buffer with "mk": lesson 1.
  type_line("mk");
  press({'n'});
  random_groups();
  EXPECT_EQ(trainer.practice_lesson, 1);
  at_ += seconds(2);  // past the CREATING RANDOM box
  // 100 characters of it sent, 91 copied right.
  std::string sent;
  for (int i = 0; i < 20; ++i) sent += i % 2 == 0 ? "KMKMK " : "MKKMM ";
  std::string copy = sent;
  for (int i = 0; i < 9; ++i) copy[static_cast<std::size_t>(i * 6)] = 'e';
  buffer_fill(sent);
  sim.type_text_at(at_ + ms(10), copy, ms(20));
  at_ += seconds(400);
  sim.type_at(at_, '\r');
  std::string course;
  probe([&] { course = text_at(20, 13, 28); });
  press({'k'});
  send_practice();
  EXPECT_EQ(course, "Passed: K for lesson 2 (KMU)");
  EXPECT_EQ(trainer.course.lesson, 2);
  EXPECT_EQ(trainer.practice_lesson, 2);
  const std::string text = file_text();
  EXPECT_NE(text.find("[course]\nlesson = 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("noise = 4"), std::string::npos) << "the other trainers' keys kept";
  const std::string groups = buffer_text();
  EXPECT_EQ(groups.find_first_not_of("KMU \r\n"), std::string::npos);
  EXPECT_GT(std::count(groups.begin(), groups.end(), 'U'),
            std::count(groups.begin(), groups.end(), 'K'));
  // Read back in a new run.
  trainer.reset();
  trainer_files.reset();
  at_ += seconds(2);
  type_line("KMU");
  press({'n'});
  random_groups();
  EXPECT_EQ(trainer.course.lesson, 2);
  EXPECT_EQ(trainer.practice_lesson, 2);
}

TEST_F(CopyCheckScreen, WFillsGroupsOfTheCharactersMissed) {
  practice("KMKM MMKK", "kmkm mmmm", seconds(30));
  press({'w'});
  send_practice();
  const std::string groups = buffer_text();
  EXPECT_EQ(groups.find_first_not_of("KM \r\n"), std::string::npos);
  EXPECT_GT(std::count(groups.begin(), groups.end(), 'K'),
            5 * std::count(groups.begin(), groups.end(), 'M'));
  EXPECT_EQ(trainer.practice_lesson, 0);
}

}  // namespace
}  // namespace beeplo

namespace beeplo {
namespace {

// The pad holds 11 rows: a copy longer than that scrolls its first rows
// away, and the check takes what was sent before the copy's first
// character as not copied over rather than missed; blank rows scrolled
// away lose nothing.
TEST_F(CopyCheckScreen, AScrolledPadIsCheckedAgainstTheTailOfWhatWasSent) {
  struct Case {
    const char* what;
    std::string copy;
    const char* accuracy;
    const char* errors;
  };
  std::string lines;
  for (int i = 0; i < 13; ++i) lines += "ab\r";
  const Case cases[] = {
      {"13 rows of text: three scrolled away", lines,
       "100 %   20 of 20 characters right, 20 copied", "none"},
      {"three blank rows, then 9 of text: only blank ones scrolled away",
       "\r\r\r" + lines.substr(12), "69 %   18 of 26 characters right, 18 copied",
       "AB AB AB AB\x1A(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int i = 0; i < 13; ++i) text += "AB ";
    buffer_fill(text);
    const platform::Nanoseconds from = at_ + ms(10);
    sim.type_text_at(from, c.copy, ms(20));
    at_ += seconds(120);
    sim.type_at(at_, ' ');  // the end line
    std::vector<std::string> shown;
    probe([&] { shown = {text_at(13, 13, 44), text_at(15, 13, 20)}; });
    press({key_escape});
    send_practice();
    EXPECT_EQ(shown[0].substr(0, shown[0].find_last_not_of(' ') + 1), c.accuracy);
    EXPECT_EQ(shown[1].substr(0, shown[1].find_last_not_of(' ') + 1), c.errors);
  }
}

}  // namespace
}  // namespace beeplo

namespace beeplo {
namespace {

// The course as TRAINERS.INI's [course] has it: the learner's own order
// and the lesson reached, or the usual order and lesson 1 where the file
// says nothing that can be taken.
TEST_F(CopyCheckScreen, TheCourseIsReadFromTrainersIni) {
  struct Case {
    const char* what;
    const char* file;
    std::string order;
    int lesson;
  };
  const Case cases[] = {
      {"an order of the learner's own", "[course]\norder = a b c d\nlesson = 2\n", "ABCD", 2},
      {"an order with a character twice", "[course]\norder = ABCA\nlesson = 2\n",
       std::string(koch_order_default), 2},
      {"a lesson past the order's end", "[course]\norder = ABCD\nlesson = 4\n", "ABCD", 1},
      {"a lesson that is no number", "[course]\nlesson = 2x\n", std::string(koch_order_default), 1},
      {"no [course]", "[contest]\nnoise = 4\n", std::string(koch_order_default), 1},
  };
  settings.settings_path = (dir.path() / "BEEPLO.INI").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trainer.reset();
    trainer_files.reset();
    std::ofstream(dir.path() / "TRAINERS.INI") << "version = 1\n" << c.file;
    course_load();
    EXPECT_EQ(trainer.course.order, c.order);
    EXPECT_EQ(trainer.course.lesson, c.lesson);
  }
  // The learner's order makes the lessons.
  EXPECT_EQ(trainer.course.lesson_of("ab"), 0);
  trainer.course.order = "ABCD";
  EXPECT_EQ(trainer.course.lesson_of("cab"), 2);
}

}  // namespace
}  // namespace beeplo

namespace beeplo {
namespace {

// A longer practice: three of its lined-up rows show, from the first
// error's (as far down as three fill), and Up and Down move them.
TEST_F(CopyCheckScreen, ALongCopyShowsTheRowsOfTheFirstErrorAndScrolls) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "PARIS ";
  std::string copy = text;
  copy[35 * 6] = 'x';  // in the fourth row of five
  practice(text, copy, seconds(200));
  std::vector<std::string> seen;
  const auto look = [&] {
    probe([&] {
      const std::string note = text_at(12, 13, 40);
      seen.push_back(note.substr(0, note.find_last_not_of(' ') + 1) + " | " + text_at(5, 13, 10));
    });
  };
  look();
  press({key_up});
  look();
  press({key_up, key_up, key_up});
  look();
  press({key_down, key_down, key_down, key_down});
  look();
  press({key_enter});
  send_practice();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "rows 3 to 5 of 5, Up and Down for more | S PARIS PA",
                      "rows 2 to 4 of 5, Up and Down for more | RIS PARIS ",
                      "rows 1 to 3 of 5, Up and Down for more | PARIS PARI",
                      "rows 3 to 5 of 5, Up and Down for more | S PARIS PA",
                  }));
}

}  // namespace
}  // namespace beeplo

namespace beeplo {
namespace {

// More errors than three rows hold: as many as fit, whole, and the count
// of the rest on the last row, inside the window.
class CopyCheckWindow : public testing::ProgramTest {};

TEST_F(CopyCheckWindow, ErrorsThatDoNotFitAreCounted) {
  screen_init();
  std::string sent;
  std::string copied;
  for (int i = 0; i < 40; ++i) {
    sent += "ABCDE ";
    copied += i % 2 == 0 ? "ABCDE " : "XYZVW ";
  }
  const CopyCheck check = copy_check(copy_words(sent), copy_words(copied));
  ASSERT_EQ(check.errors.size(), 20u);
  copy_check_draw(check);
  std::vector<std::string> rows;
  for (int r = 15; r <= 17; ++r) {
    const std::string row = sim.row_text(r).substr(13, 62);
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  const std::string item = std::string("ABCDE") + '\x1A' + "XYZVW";
  const std::string four = item + "   " + item + "   " + item + "   " + item;
  EXPECT_EQ(rows, (std::vector<std::string>{four, four,
                                            item + "   " + item + "   " + item + "   and 9 more"}));
  EXPECT_EQ(sim.row_text(15).substr(75, 5), "   \xBA ") << "the frame untouched";
}

}  // namespace
}  // namespace beeplo
