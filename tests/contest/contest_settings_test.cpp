// The trainer's settings and best scores in the trainers' settings file.
#include "contest/model/contest_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace beeplo::contest {
namespace {

// The file's text parsed (the file's own tests are in tests/settings), and
// the contest's part read from it.
TrainerFile file_of(std::string_view text) {
  // A parse failure is reported with the text but does not stop the test; the file is still
  // returned.
  TrainerFile file;
  EXPECT_TRUE(file.parse(text)) << text;
  return file;
}

TrainerSettings read_trainer_settings(std::string_view text, int send_wpm) {
  // The qualified name picks the contest namespace's function, which takes a parsed file, and not
  // this text overload of the same name.
  return contest::read_trainer_settings(file_of(text), send_wpm);
}

// The text written after the contest's part is set in the file.
std::string text_written(const TrainerSettings& settings, TrainerFile file) {
  // The file is a copy that already holds the text it was parsed from, so keys the contest does
  // not own reach the output through it.
  trainer_settings_put(settings, file);
  return file.text();
}

TEST(ContestSettingsTest, NoFileGivesTheDefaultsWithTheSendSpeed) {
  const TrainerSettings settings = read_trainer_settings("", 26);
  EXPECT_FALSE(settings.damaged);
  ContestSettings expected;
  expected.start_wpm = 26;
  EXPECT_EQ(settings.contest, expected);
  EXPECT_TRUE(settings.contest.call.empty());  // asked at first use
  // A send speed outside the range is brought to the nearest limit and is no damage, unlike a
  // start_wpm out of range in the file, which takes the default.
  EXPECT_EQ(read_trainer_settings("", 2).contest.start_wpm, min_start_wpm);
  EXPECT_EQ(read_trainer_settings("", 200).contest.start_wpm, max_start_wpm);
}

TEST(ContestSettingsTest, RoundTripKeepsEveryFieldTheScoresAndOtherTrainersKeys) {
  const std::string file =
      "version = 1\n"
      "\n"
      "[contest]\n"
      "call = dl1abc\n"
      "future_key = kept as it is\n"
      "\n"
      "[qso]\n"
      "partner_wpm = 18\n";
  TrainerSettings settings = read_trainer_settings(file, 20);
  EXPECT_FALSE(settings.damaged);
  // The call is written in small letters in the file and comes back in capitals.
  EXPECT_EQ(settings.contest.call, "DL1ABC");
  // A reference, so the changes below land in `settings` itself, which is what gets written.
  ContestSettings& c = settings.contest;
  c.start_wpm = 32;
  c.pitch_spread_hz = 650;
  c.run_minutes = 30;
  c.noise = 0;
  c.fading = false;
  c.qrm = true;
  c.flutter = true;
  c.lids = true;
  c.activity = 7;
  c.hand_key = true;
  c.fixed_speed = true;
  c.echo_ladder = true;
  c.cut_numbers = true;
  c.zone = 3;
  c.contest = ContestKind::cqww;
  settings.best.add({41'234, 310, 1'700'000'000, Mode::single_calls});
  settings.best.add({12'000, 250, 1'700'000'100, Mode::single_calls});
  settings.best.add({87, 150, 1'700'000'200, Mode::pile_up});
  settings.best.add({4'410, 150, 1'700'000'300, Mode::pile_up_wpx});
  settings.best.add({9'999, 150, 1'700'000'400, Mode::pile_up_cqww});
  settings.best.add({2'345, 140, 1'700'000'500, Mode::echo_ladder});

  // Written over the original file's text, not an empty file: that is where the [qso] section and
  // future_key come from.
  const std::string text = text_written(settings, file_of(file));
  const TrainerSettings again = read_trainer_settings(text, 20);
  EXPECT_FALSE(again.damaged);
  EXPECT_EQ(again.contest, settings.contest);
  EXPECT_EQ(again.best, settings.best);
  EXPECT_NE(text.find("[qso]\npartner_wpm = 18\n"), std::string::npos) << text;
  EXPECT_NE(text.find("future_key = kept as it is\n"), std::string::npos) << text;
  // The key is the place in the list and the line holds score, speed and time. The mode is not on
  // the line; the section's name carries it.
  EXPECT_NE(text.find("[contest.best.single_calls]\n1 = 41234 310 1700000000\n"
                      "2 = 12000 250 1700000100\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("contest = cqww\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[contest.best.pile_up.wpx]\n1 = 4410 150 1700000300\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[contest.best.echo_ladder]\n1 = 2345 140 1700000500\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("echo_ladder = yes\n"), std::string::npos) << text;
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // text opens with a comment line, which the input did not have.
  EXPECT_EQ(text.rfind("# ", 0), 0U);
  EXPECT_NE(text.find("\nversion = 1\n"), std::string::npos);
  // Written again, the text is the same.
  const TrainerSettings third = read_trainer_settings(text, 20);
  // Writing is stable: a second pass adds no second heading and moves no key.
  EXPECT_EQ(text_written(third, file_of(text)), text);
}

// Each bad line must raise the damaged flag and cost only its own key. The cases cover numbers
// beyond either end, words where a number or a yes/no is due, malformed calls, and a number too
// large for a 64-bit integer.
TEST(ContestSettingsTest, AValueOutOfRangeTakesItsDefaultAndTheRestIsKept) {
  struct Case {
    const char* line;
    const char* key;
  };
  const Case cases[] = {
      {"start_wpm = 200", "start_wpm"},
      {"start_wpm = -5", "start_wpm"},
      {"pitch_spread = 1001", "pitch_spread"},
      {"run_minutes = 0", "run_minutes"},
      {"noise = 11", "noise"},
      {"zone = 41", "zone"},
      {"zone = -1", "zone"},
      {"activity = 10", "activity"},
      {"activity = many", "activity"},
      {"fading = perhaps", "fading"},
      {"call = K1 ABC", "call"},
      {"call = /K1ABC", "call"},
      {"activity = 99999999999999999999", "activity"},
  };
  for (const Case& c : cases) {
    // The good key stands before the bad line, so a reader that threw away the whole section on an
    // error would fail here.
    const std::string file = std::string("version = 1\n[contest]\nqrm = yes\n") + c.line + "\n";
    const TrainerSettings settings = read_trainer_settings(file, 22);
    EXPECT_TRUE(settings.damaged) << c.line;
    EXPECT_TRUE(settings.contest.qrm) << c.line;
    // The defaults are built with the same send speed of 22, so start_wpm = 200 must give 22 and
    // not the upper limit.
    ContestSettings expected = default_contest_settings(22);
    expected.qrm = true;
    EXPECT_EQ(settings.contest, expected) << c.line;
  }
}

// Hand-written files may have CRLF line ends, both kinds of comment, blanks or tabs around names
// and values, and switches as on, off or 1 in either case. An empty call is accepted as not set,
// where a malformed one counts as damage.
TEST(ContestSettingsTest, ReadsWhatAPersonMayWrite) {
  const std::string file =
      "# my settings\r\n"
      "version = 1\r\n"
      "\r\n"
      "; a comment\r\n"
      "[ contest ]\r\n"
      "  activity=5  \r\n"
      "\tfading = OFF\r\n"
      "lids = On\r\n"
      "hand_key = 1\r\n"
      "call =\r\n";
  const TrainerSettings settings = read_trainer_settings(file, 20);
  EXPECT_FALSE(settings.damaged);
  EXPECT_EQ(settings.contest.activity, 5);
  EXPECT_FALSE(settings.contest.fading);
  EXPECT_TRUE(settings.contest.lids);
  EXPECT_TRUE(settings.contest.hand_key);
  EXPECT_EQ(settings.contest.call, "");
}

TEST(ContestSettingsTest, ADamagedScoreLineIsLeftOutAndTheListSortedAgain) {
  const std::string file =
      "version = 1\n"
      "[contest.best.pile_up]\n"
      "1 = 50 125 1700000000\n"
      "2 = 80 150 1700000500\n"
      "3 = lots 150 1700000500\n"
      "4 = 60 150\n";
  const TrainerSettings settings = read_trainer_settings(file, 20);
  EXPECT_TRUE(settings.damaged);
  const std::vector<BestScore>& list = settings.best.of(Mode::pile_up);
  // Stops the test here if the count is wrong, as the lines below index both entries.
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0], (BestScore{80, 150, 1'700'000'500, Mode::pile_up}));
  EXPECT_EQ(list[1].score, 50);
}

// A higher version number is no damage: the known keys are read as usual, and writing keeps both
// the number and an unknown key that stands before any section.
TEST(ContestSettingsTest, ALaterVersionIsReadAndKept) {
  const char* later = "version = 3\nnew_top_key = 1\n[contest]\nnoise = 7\n";
  const TrainerSettings settings = read_trainer_settings(later, 20);
  EXPECT_FALSE(settings.damaged);
  EXPECT_EQ(settings.contest.noise, 7);
  const std::string text = text_written(settings, file_of(later));
  EXPECT_NE(text.find("version = 3\nnew_top_key = 1\n"), std::string::npos) << text;
}

// The start speed of 28 becomes the pile-up's speed. Run length and pitch spread are left at their
// defaults and compared with the settings, so the test does not depend on what those defaults are.
TEST(ContestSettingsTest, PileupConfigTakesTheSettings) {
  ContestSettings settings = default_contest_settings(28);
  settings.call = "DL1ABC";
  settings.activity = 6;
  settings.lids = true;
  settings.zone = 3;
  const PileupConfig config = pileup_config(settings);
  EXPECT_EQ(config.my_zone, 3);
  EXPECT_EQ(config.my_call, "DL1ABC");
  EXPECT_EQ(config.wpm, 28);
  EXPECT_EQ(config.activity, 6);
  EXPECT_TRUE(config.lids);
  EXPECT_EQ(config.run_minutes, settings.run_minutes);
  EXPECT_EQ(config.pitch_spread_hz, settings.pitch_spread_hz);
}

}  // namespace
}  // namespace beeplo::contest
