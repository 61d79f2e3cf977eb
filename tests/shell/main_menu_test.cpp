#include "shell/main_menu.h"

#include <string>
#include <vector>

#include "machine/hooks.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "support/main_menu_layout.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;

constexpr std::uint8_t frame = 0x70;

// The main menu as the program runs it: screen and hooks taken over.
class MainMenuTest : public testing::ProgramTest {
 protected:
  MainMenuTest() {
    screen_init();
    hooks_install(keyboard_handler);
  }
  ~MainMenuTest() override { hooks_remove(); }

  // Scripts keys by key code, 100 ms apart from the last one scripted.
  void press(const std::vector<std::uint8_t>& keys) {
    for (const std::uint8_t k : keys) {
      at_ += ms(100);
      sim.key_code_at(at_, k);
    }
  }
  // Runs a test's look at the screen after the keys scripted so far.
  void probe(std::function<void()> look) { sim.probe_at(at_ + ms(50), std::move(look)); }
  // The operator leaves with X and y; runs the menu until then.
  void run() {
    press({'x', 'y'});
    main_menu();
    EXPECT_EQ(sim.now(), at_) << "main_menu returns at the confirming key";
  }
  // The item whose strip carries the bar (its first cell, a blank).
  int bar_item() const {
    int found = 0;
    for (int item = 1; item <= 8; ++item) {
      if (sim.cell(6 + (item - 1) * 2, 30).attribute == frame) {
        EXPECT_EQ(found, 0) << "one bar only";
        found = item;
      }
    }
    return found;
  }
  bool confirmation_shown() const {
    return sim.row_text(12).substr(31, 18) == "Exit Program (y/n)" &&
           sim.cell(10, 26) == platform::Cell{0xC9, 0x70};
  }

  Nanoseconds at_ = 0;
};

TEST_F(MainMenuTest, DrawsTheMenuCellForCellWithTheBarOnItemOne) {
  bool probed = false;
  probe([&] {
    probed = true;
    const std::vector<platform::Cell> expected = testing::main_menu_expected_cells();
    for (int i = 0; i < 2000; ++i) {
      EXPECT_EQ(sim.cell_read(i), expected[static_cast<std::size_t>(i)])
          << "row " << i / 80 << ", column " << i % 80;
    }
    EXPECT_EQ(sim.cursor_type(), cursor_shape_hidden);
  });
  run();
  EXPECT_TRUE(probed);
}

TEST_F(MainMenuTest, HotKeyRunsItsScreenAtOnceAndTheBarComesBackOnIt) {
  struct Case {
    std::uint8_t key;
    int item;
    std::string title;
    int title_row = 2;
    // The bar found while the screen is shown: the telegraph menu's own
    // lies where item 3's would.
    int bar_inside = 0;
    // The telegraph menu first takes one key sample (keyer_check).
    Nanoseconds look_after = ms(1);
    std::vector<std::uint8_t> leave = {key_escape};
  };
  const Case cases[] = {
      {'w', 4, "C W  -  T E L E G R A P H", 3, 3, ms(5)},
      {'C', 1, "C W  -  T R A I N E R"},
      // The contest trainer asks the operator's call first (Enter: not now).
      {'o', 2, "C O N T E S T  /  D X", 2, 0, ms(1), {key_enter, key_escape}},
      // The QSO trainer's menu has its own bar, on its first item.
      {'Q', 3, "Q S O   T R A I N E R", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<int> bars;
    std::vector<bool> shown;
    const auto look = [&] {
      bars.push_back(bar_item());
      shown.push_back(sim.row_text(c.title_row).find(c.title) != std::string::npos);
    };
    press({key_down, key_down});  // anywhere else first
    press({c.key});
    sim.probe_at(at_ + c.look_after, look);  // no Enter needed
    press(c.leave);                          // leaves the screen
    probe(look);
    run();
    EXPECT_EQ(bars, (std::vector<int>{c.bar_inside, c.item}));
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  }
}

TEST_F(MainMenuTest, ArrowsAndEnterRunTheItemUnderTheBar) {
  std::vector<bool> shown;
  press({key_up, key_up, key_up, key_up, key_up, key_up, key_enter});  // 8, 7, ..., 3
  probe([&] { shown.push_back(sim.row_text(2).find("Q S O") != std::string::npos); });
  press({key_escape});
  probe([&] { shown.push_back(bar_item() == 3); });
  press({key_down, key_down, key_down, key_down, key_down, key_down, key_enter});  // 1
  probe(
      [&] { shown.push_back(sim.row_text(2).find("C W  -  T R A I N E R") != std::string::npos); });
  press({key_escape});
  run();
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true}));
}

TEST_F(MainMenuTest, NoToTheExitQuestionKeepsRunningWithTheBarOnItemOne) {
  for (const std::uint8_t no : {'n', 'N'}) {
    SCOPED_TRACE(static_cast<char>(no));
    std::vector<bool> seen;
    press({key_down, key_down, key_escape});
    probe([&] { seen.push_back(confirmation_shown()); });
    press({key_enter, key_escape, 'a', 'x', ' ', key_f1 + 2, key_down});  // all ignored
    probe([&] { seen.push_back(confirmation_shown()); });
    press({no});
    probe([&] {
      seen.push_back(!confirmation_shown());
      seen.push_back(bar_item() == 1);
      seen.push_back(sim.row_text(12).substr(33, 14) == "CW - Telegraph");
    });
    run();
    EXPECT_EQ(seen, (std::vector<bool>(5, true)));
  }
}

TEST_F(MainMenuTest, ExitAndYesEndTheMenu) {
  const std::vector<std::uint8_t> openers[] = {{'x'}, {'X'}, {key_escape}, {key_up, key_enter}};
  for (const auto& opener : openers) {
    for (const std::uint8_t yes : {'y', 'Y'}) {
      SCOPED_TRACE(::testing::PrintToString(opener) + " " + static_cast<char>(yes));
      bool shown = false;
      press(opener);
      probe([&] { shown = confirmation_shown(); });
      press({key_enter, key_escape, 'q', yes});
      main_menu();
      EXPECT_EQ(sim.now(), at_) << "returns at the y";
      EXPECT_TRUE(shown);
      EXPECT_FALSE(confirmation_shown()) << "the question's window is closed";
    }
  }
}

}  // namespace
}  // namespace beeplo
