// The contest trainer's menu, its notices, the operator's call, the
// settings screen and the best scores, on the simulated machine.
#include "contest/contest_menu.h"

#include "contest/best_scores_screen.h"
#include "contest/contest_screen_test.h"
#include "contest/contest_trainer_state.h"
#include "contest/single_calls_screen.h"
#include "contest/trainer_storage.h"
#include "screen/keyboard.h"
#include "screen/screen_text.h"
#include "screen/toolkit_state.h"
#include "settings/trainer_files.h"

namespace beeplo {
namespace {

using testing::ms;

constexpr std::uint8_t bar = 0x70;
constexpr std::uint8_t bright = 0x0F;

class ContestMenuTest : public testing::ContestScreenTest {
 protected:
  // The item under the menu's bar (0-based rows 6, 8, ... 14, the strip's
  // first cell at column 30); 0 for none.
  int bar_item() const {
    int found = 0;
    for (int item = 1; item <= 5; ++item) {
      if (sim.cell(6 + (item - 1) * 2, 30).attribute == bar) found = item;
    }
    return found;
  }
};

TEST_F(ContestMenuTest, AListOfOneCallSaysOneCall) {
  calls_write({"K1ABC"});
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\n");
  probe([&] {
    EXPECT_EQ(text_at(19, 5), "Calls      1 call from " + (dir.path() / "calls.scp").string());
  });
  press({key_escape});
  contest_menu();
}

TEST_F(ContestMenuTest, ShowsItsItemsInTheMenusLookWithTheListsInUse) {
  calls_write({"K1ABC", "DL2XYZ", "JA1ZZZ"});
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\n");
  probe([&] {
    EXPECT_EQ(text_at(2, 20), "* * * *  C O N T E S T  /  D X  * * * *");
    EXPECT_EQ(sim.cell(2, 20).attribute, bright);
    EXPECT_EQ(sim.cell(0, 0).attribute, 0x70) << "the frame";
    EXPECT_EQ(text_at(6, 34), "Single Calls");
    EXPECT_EQ(text_at(8, 36), "Pile-Up");
    EXPECT_EQ(text_at(10, 36), "sEttings");
    EXPECT_EQ(text_at(12, 34), "Best Scores");
    EXPECT_EQ(text_at(14, 33), "eXit to  Menu");
    EXPECT_EQ(sim.cell(10, 37).attribute, bright) << "the hot key E";
    EXPECT_EQ(bar_item(), 1);
    EXPECT_EQ(text_at(17, 5), "Operator   DL1ABC");
    EXPECT_EQ(text_at(19, 5), "Calls      3 calls from " + (dir.path() / "calls.scp").string());
    EXPECT_EQ(text_at(20, 5).substr(0, 31), "Countries  the built-in table: ");
    EXPECT_TRUE(text_at(20, 5).ends_with("cty.dat cannot be read"));
    EXPECT_EQ(text_at(23, 18), "Morse code practice: listen, key and record");
  });
  press({key_down, key_down});
  probe([&] { EXPECT_EQ(bar_item(), 3); });
  press({key_escape});
  contest_menu();
  EXPECT_TRUE(shows("C O N T E S T  /  D X"));
}

TEST_F(ContestMenuTest, WithoutACallListTheGeneratorMakesTheCallsAndTheMenuSaysSo) {
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\n");
  probe([&] {
    EXPECT_EQ(text_at(19, 5).substr(0, 37), "Calls      made up by the generator: ");
    EXPECT_TRUE(text_at(19, 5).ends_with("calls.scp cannot be read")) << text_at(19, 5);
  });
  press({'x'});
  contest_menu();
  ASSERT_TRUE(trainer_files.callbook);
  EXPECT_TRUE(trainer_files.callbook->calls_generated());
}

TEST_F(ContestMenuTest, ACallListTooLargeToBeOneIsSaidToBe) {
  calls_write({"K1ABC"});
  std::filesystem::resize_file(dir.path() / "calls.scp", (16u << 20) + 1);
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\n");
  probe([&] {
    EXPECT_EQ(text_at(19, 5).substr(0, 37), "Calls      made up by the generator: ");
    EXPECT_TRUE(text_at(19, 5).ends_with("calls.scp is too large")) << text_at(19, 5);
  });
  press({'x'});
  contest_menu();
}

TEST_F(ContestMenuTest,
       ADamagedTrainersFileGivesTheDefaultsWithANoticeAndIsWrittenAtTheNextChange) {
  trainer_file_write("this is not a settings file\n[contest\n");
  probe([&] {
    EXPECT_TRUE(shows("TRAINERS.INI WAS DAMAGED")) << "the notice over the menu";
    EXPECT_TRUE(shows("< KEY >"));
  });
  press({' '});  // the notice goes
  probe([&] { EXPECT_TRUE(shows("Your call, as the stations are to hear it:")); });
  type("dl1abc\r");
  probe([&] {
    EXPECT_FALSE(shows("TRAINERS.INI WAS DAMAGED"));
    EXPECT_EQ(text_at(17, 5), "Operator   DL1ABC");
  });
  press({'x'});
  contest_menu();
  EXPECT_EQ(contest_trainer.settings.contest.start_wpm, 26) << "the code trainer's send speed";
  const std::string written = trainer_file_text();
  EXPECT_NE(written.find("version = 1"), std::string::npos) << written;
  EXPECT_NE(written.find("call = DL1ABC"), std::string::npos) << written;
}

TEST_F(ContestMenuTest, TheCallIsAskedAtFirstUseUntilItIsOne) {
  probe([&] { EXPECT_TRUE(shows("Your call, as the stations are to hear it:")); });
  type("dl1abc!\r");
  probe([&] {
    EXPECT_TRUE(shows("That is not a call: letters, digits and /"));
    EXPECT_TRUE(contest_trainer.settings.contest.call.empty());
  });
  type("dl1abc/p\r");
  press({key_escape});
  contest_menu();
  EXPECT_EQ(contest_trainer.settings.contest.call, "DL1ABC/P");
  EXPECT_NE(trainer_file_text().find("call = DL1ABC/P"), std::string::npos);
  ASSERT_FALSE(sim.events_of(platform::SimEventKind::beep).empty());
}

TEST_F(ContestMenuTest, SettingsChangeAtOnceInTheFileAndKeepWhatOthersWrote) {
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\nlater_key = kept\n[qso]\nmode = cq\n");
  press({'e'});
  probe([&] {
    EXPECT_TRUE(shows("C O N T E S T   S E T T I N G S"));
    EXPECT_EQ(text_at(7, 39), "26 wpm");
    EXPECT_EQ(text_at(11, 39), "yes") << "fading";
  });
  press({'s'});
  type("35\r");
  press({'f', 'h', 'n'});
  type("0\r");
  press({'r'});
  type("150\r");  // out of range: refused with a beep, saying why
  probe([&] { EXPECT_TRUE(shows("150 is out of range. Run length, 1 to 60 minutes")); });
  press({'a'});
  type("x\r");
  probe([&] { EXPECT_TRUE(shows("\"x\" is not a number. Activity, 1 to 9 callers")); });
  press({'r'});
  type("\r");  // kept as it is: the word goes
  probe([&] {
    EXPECT_TRUE(shows("Enter or a letter changes an item (yes/no, contest: in turn)"))
        << "the hint whole within the frame";
    EXPECT_EQ(text_at(7, 39), "35 wpm");
    EXPECT_EQ(text_at(9, 39), "10 minutes");
    EXPECT_EQ(text_at(10, 39), "none") << "no noise";
    EXPECT_EQ(text_at(11, 39), "no");
    EXPECT_EQ(text_at(16, 39), "yes") << "the hand key";
  });
  // One of a unit: no plural.
  press({'r'});
  type("1\r");
  press({'a'});
  type("1\r");
  probe([&] {
    EXPECT_EQ(text_at(9, 39), "1 minute");
    EXPECT_EQ(text_at(15, 39), "1 caller");
  });
  press({'x', key_escape});
  contest_menu();
  const std::string written = trainer_file_text();
  for (const char* line :
       {"start_wpm = 35", "fading = no", "hand_key = yes", "noise = 0", "run_minutes = 1",
        "activity = 1", "later_key = kept", "[qso]", "mode = cq"}) {
    EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
  }
  EXPECT_EQ(sim.events_of(platform::SimEventKind::beep).size(), 2u) << "each refusal beeps";
}

// CQ WW's item says the zone it will send: the one set, else the call's
// country's, else that it is asked at the start; a new call drops the zone
// set for the old one.
TEST_F(ContestMenuTest, TheContestItemSaysTheZoneCqWwSends) {
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\ncontest = cqww\nzone = 3\n");
  press({'e'});
  probe([&] { EXPECT_EQ(text_at(6, 39), "CQ WW, zone 3"); });
  press({'c'});
  type("qq1abc\r");
  probe([&] { EXPECT_EQ(text_at(6, 39), "CQ WW, zone asked"); });
  press({'c'});
  type("dl1abc\r");
  probe([&] { EXPECT_EQ(text_at(6, 39), "CQ WW, zone 14"); });
  press({'x', key_escape});
  contest_menu();
  EXPECT_NE(trainer_file_text().find("zone = 0\n"), std::string::npos) << trainer_file_text();
}

// Found by the soak: the settings screen's hot keys H and X (slots 11 and
// 12) stayed in the table after it, so H in the contest menu chose an item
// past its end (a crash), and in the other menus an item they do not have.
TEST_F(ContestMenuTest, TheSettingsScreensExtraHotKeysGoWithIt) {
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\n");
  press({'e', 'x', 'h'});
  probe([&] { EXPECT_TRUE(shows("C O N T E S T  /  D X")) << "H chooses nothing"; });
  press({key_escape});
  contest_menu();
  for (std::size_t slot = 10; slot < toolkit.hotkey_slots.size(); ++slot) {
    EXPECT_EQ(toolkit.hotkey_slots[slot], 0) << "slot " << slot + 1;
  }
}

TEST_F(ContestMenuTest, BestScoresShowScoreSpeedAndDateOfEachMode) {
  trainer_file_write(
      "version = 1\n[contest]\ncall = DL1ABC\n"
      "[contest.best.single_calls]\n1 = 4321 225 1766534400\n2 = 990 150 1766000000\n"
      "[contest.best.pile_up]\n1 = 17 125 1766534400\n");
  press({'b'});
  probe([&] {
    EXPECT_TRUE(shows("B E S T   S C O R E S"));
    EXPECT_EQ(text_at(9, 4, 34), " 1    4321    45 wpm   2025-12-24");
    EXPECT_EQ(text_at(10, 4, 34), " 2     990    30 wpm   2025-12-17");
    EXPECT_EQ(text_at(9, 42, 34), " 1      17    25 wpm   2025-12-24");
  });
  press({' ', key_escape});
  contest_menu();
}

// The dates are the operator's own: a score made at 00:30 in Berlin on the
// first of January (23:30 UTC on the 31st) is of the first.
TEST_F(ContestMenuTest, BestScoresDatesAreInTheLocalTimeZone) {
  // 2026-12-31 23:30 UTC
  trainer_file_write(
      "version = 1\n[contest]\ncall = DL1ABC\n"
      "[contest.best.single_calls]\n1 = 4321 225 1798759800\n");
  testing::time_zone_set("CET-1CEST,M3.5.0,M10.5.0/3");
  press({'b'});
  probe([&] { EXPECT_EQ(text_at(9, 4, 34), " 1    4321    45 wpm   2027-01-01"); });
  press({' ', key_escape});
  contest_menu();
  testing::time_zone_set("UTC0");
  EXPECT_EQ(local_date_text(1798759800), "2026-12-31");
  testing::time_zone_set("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(local_date_text(1766534400), "2025-12-23")
      << "00:00 UTC is the evening before in New York";
  testing::time_zone_set("UTC0");
}

// Every list is shown, two a page: the screen opens on the page with the
// chosen contest's list, and Left and Right turn the pages (no further
// than the first and the last).
TEST_F(ContestMenuTest, BestScoresShowEveryContestsListPageByPage) {
  trainer_file_write(
      "version = 1\n[contest]\ncall = DL1ABC\ncontest = cqww\n"
      "[contest.best.single_calls]\n1 = 4321 225 1766534400\n"
      "[contest.best.pile_up]\n1 = 17 125 1766534400\n"
      "[contest.best.pile_up.wpx]\n1 = 96 150 1766534400\n"
      "[contest.best.pile_up.cqww]\n1 = 54 175 1766534400\n");
  struct Page {
    const char* left;
    const char* left_first;
    const char* right;
    const char* right_first;
    const char* foot;
  };
  const Page page_1 = {"Single Calls", " 1    4321    45 wpm", "Pile-Up: RST + serial",
                       " 1      17    25 wpm", "Left/Right: page 1 of 3"};
  const Page page_2 = {"Pile-Up: CQ WPX", " 1      96    30 wpm", "Pile-Up: CQ WW",
                       " 1      54    35 wpm", "Left/Right: page 2 of 3"};
  const Page page_3 = {"Single Calls: echo ladder", "    none yet", "", "",
                       "Left/Right: page 3 of 3"};
  // As it opens, then after each key (0: none).
  const std::vector<Page> pages = {page_2, page_1, page_1, page_2, page_3, page_3};
  const std::uint8_t keys[] = {0, key_left, key_left, key_right, key_right, key_right};
  press({'b'});
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (keys[i] != 0) press({keys[i]});
    const Page& page = pages[i];
    probe([&, i] {
      EXPECT_EQ(text_at(5, 4, 34), page.left) << "step " << i;
      EXPECT_EQ(text_at(9, 4, 20), page.left_first) << "step " << i;
      EXPECT_EQ(text_at(5, 42, 34), page.right) << "step " << i;
      EXPECT_EQ(text_at(9, 42, 20), page.right_first) << "step " << i;
      EXPECT_TRUE(shows(page.foot)) << "step " << i;
    });
  }
  press({' ', key_escape});
  contest_menu();
}

// The echo ladder's list (Single Calls answered on the hand key) has a page
// of its own, the last.
TEST_F(ContestMenuTest, BestScoresShowTheEchoLaddersList) {
  trainer_file_write(
      "version = 1\n[contest]\ncall = DL1ABC\necho_ladder = yes\n"
      "[contest.best.single_calls]\n1 = 4321 225 1766534400\n"
      "[contest.best.echo_ladder]\n1 = 777 110 1766534400\n");
  press({'b', key_right, key_right});
  probe([&] {
    EXPECT_TRUE(shows("Single Calls: echo ladder"));
    EXPECT_TRUE(shows("Left/Right: page 3 of 3"));
    EXPECT_EQ(text_at(9, 4, 34), " 1     777    22 wpm   2025-12-24");
  });
  press({' ', key_escape});
  contest_menu();
}

TEST_F(ContestMenuTest, WithoutASoundDeviceTheTrainerSaysItNeedsOneAndRunsSilently) {
  calls_write({"K1ABC"});
  trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\n");
  sim.sound_output_set(platform::SoundOutput::unavailable);
  press({'s'});
  probe([&] { EXPECT_TRUE(shows("THE TRAINER NEEDS A SOUND DEVICE")); });
  press({' '});
  wait(ms(2000));
  press({key_escape, 'y'});
  press({' ', key_escape});
  contest_menu();
  EXPECT_FALSE(speaker_edges().empty()) << "the run goes on, silently";
}

}  // namespace
}  // namespace beeplo
