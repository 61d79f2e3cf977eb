/*
 * Queues key presses on a simulated clock, runs the trainer menu or one of its dialogs until it
 * returns, and compares the screen, the settings and the return time with what is expected. The
 * call returns only when the queued keys leave the screen, so keys and looks have to be queued
 * before it. A look falls 50 ms after the last queued key, halfway to the next one, and stores
 * what it sees in locals of the test. The queue time keeps growing within a test, so several runs
 * can follow each other on one machine.
 */
#include "trainer/trainer_menu.h"

#include <functional>
#include <string>
#include <vector>

#include "morse/morse_state.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "trainer/speed_menus.h"
#include "trainer/trainer_screen_test.h"
#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

using testing::ms;

// The frame has this attribute too, so the helpers below test one cell inside the strip rather
// than search a whole row.
constexpr std::uint8_t bar = 0x70;

// The trainer menu and its dialogs as the program runs them: screen and
// hooks taken over, keys scripted 100 ms apart.
class TrainerMenuTest : public testing::TrainerScreenTest {
 protected:
  // The item of the trainer menu under the bar (0-based rows 5, 7, ..., 21,
  // the strip's first cell at column 28); 0 for none.
  int bar_item() const {
    // Item n is on row 5 + (n - 1) * 2, so item 8 is on row 19. The scan goes on after a hit, so
    // that a second bar left on the screen fails the test.
    int found = 0;
    for (int item = 1; item <= 9; ++item) {
      if (sim.cell(5 + (item - 1) * 2, 28).attribute == bar) {
        EXPECT_EQ(found, 0) << "one bar only";
        found = item;
      }
    }
    return found;
  }
  // The item of a dialog under the bar: rows from first_row (0-based), the
  // strip's first cell at `column`.
  int dialog_bar_item(int first_row, int column, int count) const {
    // With first_row 4, a bar on row 14 gives item 11. The result stays 0 if no row matches; if
    // several do, the lowest on the screen wins.
    int found = 0;
    for (int item = 1; item <= count; ++item) {
      if (sim.cell(first_row + item - 1, column).attribute == bar) found = item;
    }
    return found;
  }
};

TEST_F(TrainerMenuTest, DrawsItsNineItemsAndEscapeOrExitLeaves) {
  std::vector<std::string> items;
  probe([&] {
    EXPECT_EQ(text_at(2, 20, 39), "* * * *  C W  -  T R A I N E R  * * * *");
    EXPECT_EQ(sim.cell(2, 20).attribute, 0x0F);
    EXPECT_EQ(sim.cell(0, 0).attribute, 0x70) << "the frame";
    for (int row = 5; row <= 21; row += 2) {
      // Two columns are cut at each end to keep the frame out of the text, then the blanks around
      // the label are trimmed.
      std::string text = sim.row_text(row).substr(2, 76);
      items.push_back(text.substr(text.find_first_not_of(' '),
                                  text.find_last_not_of(' ') - text.find_first_not_of(' ') + 1));
    }
    EXPECT_EQ(bar_item(), 1);
    EXPECT_EQ(sim.cell(5, 29).character, 'S');
    EXPECT_EQ(sim.cell(5, 29).attribute, 0x0F) << "the hot key, highlighted under the bar";
    EXPECT_EQ(text_at(23, 18, 43), "Morse code practice: listen, key and record");
  });
  press({key_escape});
  trainer_menu();
  EXPECT_EQ(sim.now(), at_) << "Escape leaves at once";
  EXPECT_EQ(items,
            (std::vector<std::string>{"Send Code from Buffer", "Receive  Code", "rAndom to  Buffer",
                                      "Text to  Buffer", "Disk i/o, Dos", "Word Speed Send",
                                      "wOrd Speed  Receive", "Extra Space", "eXit to  Menu"}));
  // The bar starts on item 1, so Up wraps to item 9, the exit, and Enter takes it.
  for (const std::vector<std::uint8_t>& exit :
       std::vector<std::vector<std::uint8_t>>{{'x'}, {'X'}, {key_up, key_enter}}) {
    press(exit);
    trainer_menu();
    EXPECT_EQ(sim.now(), at_);
  }
}

TEST_F(TrainerMenuTest, PracticeTextScreensReturnAndTheBarComesBackOnTheirItem) {
  struct Case {
    std::uint8_t key;
    int item;
    int row;
    std::string title;
    std::vector<std::uint8_t> leave;
  };
  const Case cases[] = {
      {'s', 1, 7, "* * BUFFER EMPTY * *", {' '}},  // the practice text is empty at start
      {'a', 3, 7, "* CREATE RANDOM * - Empty Input", {key_enter, 'n'}},
      {'T', 4, 0, " Escape = Back to Menu", {key_escape}},
      {'d', 5, 9, "uffer to File", {key_escape}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Both start with values that fail the checks below, so a look that never runs is noticed.
    bool page = false;
    int item = 0;
    press({c.key});
    probe([&] { page = sim.row_text(c.row).find(c.title) != std::string::npos; });
    press(c.leave);
    // 20 timer ticks of about 55 ms are some 1100 ms. Moving the queue time on delays both the
    // next look and the Escape that ends the menu until the box is gone.
    at_ += ms(1200);  // the random groups' box stays up for 20 ticks
    probe([&] {
      item = bar_item();
      EXPECT_NE(sim.row_text(2).find("C W  -  T R A I N E R"), std::string::npos);
    });
    press({key_escape});
    trainer_menu();
    EXPECT_TRUE(page);
    EXPECT_EQ(item, c.item);
  }
}

TEST_F(TrainerMenuTest, SendSpeedDialog) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> keys;
    std::uint16_t item;
    std::uint8_t factor;
  };
  // The list has 16 items and starts on 11: five Downs reach 16, a sixth wraps to 1.
  const Case cases[] = {
      {"45 wpm", {key_down, key_down, key_down, key_down, key_down, key_enter}, 16, 24},
      {"round to 6 wpm",
       {key_down, key_down, key_down, key_down, key_down, key_down, key_enter},
       1,
       170},
      {"Escape keeps the item and sets its factor again", {key_up, key_escape}, 11, 41},
      {"letters are no hot keys here", {'a', '4', key_enter}, 11, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.send_speed_item = 11;
    // 99 is none of the expected factors, so the Escape case passes only if leaving the dialog
    // stores the factor of item 11 again.
    settings.send_unit_factor = 99;  // as a hand-edited settings file may hold
    int shown_on = 0;
    std::string label;
    sim.probe_at(at_ + ms(50), [&] {
      shown_on = dialog_bar_item(4, 18, 16);
      // Row 19 is item 16, since the list starts on row 4.
      label = text_at(19, 18, 6);
    });
    press(c.keys);
    send_speed_menu();
    EXPECT_EQ(shown_on, 11);
    EXPECT_EQ(label, "45 wpm");
    EXPECT_EQ(settings.send_speed_item, c.item);
    EXPECT_EQ(settings.send_unit_factor, c.factor);
  }
}

TEST_F(TrainerMenuTest, ReceiveSpeedDialog) {
  struct Case {
    const char* what;
    std::uint16_t item_before;
    std::vector<std::uint8_t> keys;
    std::uint16_t item;
    // 0 stands for automatic; for a fixed speed it equals the unit in use.
    std::uint8_t fixed_unit;
    std::uint16_t unit;
  };
  const Case cases[] = {
      {"the hot key A: automatic at once", 5, {'a'}, 1, 0, 17},
      {"40-45 wpm", 1, {key_up, key_enter}, 10, 12, 12},
      {"20-25 wpm", 1, {key_down, key_down, key_down, key_down, key_down, key_enter}, 6, 22, 22},
      {"Escape on automatic puts the unit back to 17", 1, {key_down, key_escape}, 1, 0, 17},
      {"Escape on a fixed speed sets its unit again", 3, {key_escape}, 3, 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.receive_speed_item = c.item_before;
    // 33 differs from every expected unit, so each case shows that the dialog wrote the unit, even
    // on Escape.
    settings.receive_unit = 33;  // as the receiver may have adapted it
    int shown_on = 0;
    std::string automatic;
    sim.probe_at(at_ + ms(50), [&] {
      shown_on = dialog_bar_item(7, 23, 10);
      automatic = text_at(7, 24, 9);
    });
    press(c.keys);
    receive_speed_menu();
    EXPECT_EQ(shown_on, c.item_before);
    EXPECT_EQ(automatic, "AUTOMATIC");
    EXPECT_EQ(settings.receive_speed_item, c.item);
    EXPECT_EQ(settings.receive_fixed_unit, c.fixed_unit);
    EXPECT_EQ(settings.receive_unit, c.unit);
  }
}

// The runs build on each other: each dialog opens on the item the one before left. Item n stands
// for n - 1 extra spaces, so the digit 5 chooses item 6.
TEST_F(TrainerMenuTest, ExtraSpaceDialogStartsOnNoneAndTheDigitsChoose) {
  std::vector<int> shown_on;
  // (The bar leaves the highlighted digit in column 18 as it is.)
  const auto look = [&] { shown_on.push_back(dialog_bar_item(4, 19, 10)); };
  sim.probe_at(at_ + ms(50), look);
  press({'5'});
  extra_space_menu();
  EXPECT_EQ(trainer.extra_space_item, 6);
  EXPECT_EQ(morse.extra_space, 5);
  sim.probe_at(at_ + ms(50), look);
  // Four Downs from item 6 reach item 10, which is 9 extra spaces.
  press({key_down, key_down, key_down, key_down, key_enter});
  extra_space_menu();
  EXPECT_EQ(morse.extra_space, 9);
  sim.probe_at(at_ + ms(50), look);
  press({key_down, key_escape});
  extra_space_menu();
  EXPECT_EQ(morse.extra_space, 9) << "Escape keeps the item";
  press({'0'});
  extra_space_menu();
  EXPECT_EQ(morse.extra_space, 0);
  EXPECT_EQ(shown_on, (std::vector<int>{1, 6, 10}));
}

// All three dialogs are opened within one run of the menu. The looks alternate between a dialog's
// first row and the menu after it, where the bar must be on the item that opened the dialog.
TEST_F(TrainerMenuTest, DialogsRestoreTheTrainerMenuAndItIsDrawnAgain) {
  std::vector<std::string> seen;
  press({'w'});
  probe([&] { seen.push_back(text_at(4, 18, 6)); });
  press({key_enter});
  probe([&] { seen.push_back(std::to_string(bar_item())); });
  press({'o'});
  probe([&] { seen.push_back(text_at(7, 24, 9)); });
  press({key_down, key_enter});
  probe([&] { seen.push_back(std::to_string(bar_item())); });
  press({'E'});
  probe([&] { seen.push_back(text_at(4, 18, 13)); });
  press({'3'});
  probe([&] {
    seen.push_back(std::to_string(bar_item()));
    // Row 19 is the menu's item 8, so its label shows that the menu's text is back, not just its
    // bar.
    seen.push_back(text_at(19, 34, 11));
  });
  press({key_escape});
  trainer_menu();
  EXPECT_EQ(seen, (std::vector<std::string>{" 6 wpm", "6", "AUTOMATIC", "7", "0 extra space", "8",
                                            "Extra Space"}));
  EXPECT_EQ(settings.receive_speed_item, 2);
  EXPECT_EQ(settings.receive_fixed_unit, 60);
  EXPECT_EQ(morse.extra_space, 3);
}

}  // namespace
}  // namespace beeplo
