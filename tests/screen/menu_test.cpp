#include "screen/menu.h"

#include <array>
#include <string_view>
#include <vector>

#include "interrupt/interrupt_state.h"
#include "machine/hooks.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "support/program_test.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;

// Four items in rows 5 to 8 from column 12, bar strips from column 10, 8
// cells wide; hot-key letters highlighted as the program writes them.
constexpr std::array<std::string_view, 4> abcd = {"^A~", "^B~", "^C~", "^D~"};

class MenuTest : public testing::ProgramTest {
 protected:
  MenuTest() {
    hooks_install(keyboard_handler);
    screen_clear(attribute_normal);
    const char* items[] = {"^A~pple", "^B~ean", "^C~orn", "^D~ate"};
    for (int i = 0; i < 4; ++i) screen_write(5 + i, 12, attribute_normal, items[i]);
  }
  ~MenuTest() override { hooks_remove(); }

  void press(std::uint8_t key_code) {
    at_ += ms(10);
    sim.key_code_at(at_, key_code);
  }
  void press(const std::vector<std::uint8_t>& keys) {
    for (const std::uint8_t k : keys) press(k);
  }
  std::int16_t select(int count, int current) {
    return menu_select(5, 10, 8, 1, count, current, attribute_inverse);
  }
  // The item whose strip carries the bar (the blank cell at its start).
  int bar_item() const {
    int found = 0;
    for (int item = 1; item <= 4; ++item) {
      if (sim.cell(4 + item - 1, 9).attribute == attribute_inverse) {
        EXPECT_EQ(found, 0) << "one bar only";
        found = item;
      }
    }
    return found;
  }

  Nanoseconds at_ = 0;
};

TEST_F(MenuTest, ArrowsMoveTheBarRoundAndEnterChoosesTheCurrentItem) {
  struct Case {
    int count;
    int current;
    std::vector<std::uint8_t> keys;
    std::int16_t expected;
  };
  const Case cases[] = {
      {4, 2, {key_enter}, 2},
      {4, 1, {key_up, key_enter}, 4},
      {4, 4, {key_down, key_enter}, 1},
      {4, 2, {key_down, key_down, key_down, key_up, key_enter}, 4},
      {1, 1, {key_up, key_down, key_down, key_enter}, 1},
      {4, 3, {key_escape}, -1},
      {4, 3, {key_down, key_escape}, -1},
      // With every slot empty nothing else does anything.
      {4, 3, {key_left, key_right, key_f1, key_insert, ' ', 'a', 'B', '5', '\b', key_enter}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    press(c.keys);
    EXPECT_EQ(select(c.count, c.current), c.expected);
    EXPECT_EQ(sim.now(), at_) << "each key taken as it came";
  }
}

TEST(MenuHotKeys, AnItemsHotKeyIsItsHighlightedCharacterFoldedToUpperCase) {
  struct Case {
    std::string_view text;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"^S~tart", 'S'},
      {"e^X~it to  Menu", 'X'},
      {"E^x~it to  Menu", 'X'},
      {"Com ^2~", '2'},
      {" 6 wpm", 0},
      {"", 0},
      {"trailing ^", 0},
      {"^* * *~", 0},
      {"^[~", 0},  // outside '0' to 'Z': no key could choose it
  };
  for (const Case& c : cases) EXPECT_EQ(menu_hotkey_of(c.text), c.expected) << c.text;
}

TEST_F(MenuTest, HotKeysChooseTheirSlotFoldedToUpperCaseLowestSlotFirst) {
  struct Case {
    std::uint8_t key;
    std::int16_t expected;
  };
  const Case cases[] = {
      {'x', 1},                              // folded to X; slot 3 holds X as well
      {'X', 1},         {'c', 2}, {'9', 4},  // a slot above the item count is returned unchanged
      {'q', 12},                             // a slot past the tenth
      {'[', 3},                              // only '0' to 'Z' are compared: ignored, Enter below
      {'{', 3},                              // not a letter: not folded to '['
      {key_escape, -1},
  };
  const std::array<std::string_view, 12> items = {"^X~", "^c~", "^X~", "^9~", "^[~", "",
                                                  "",    "",    "",    "",    "",    "^Q~uit"};
  menu_hotkeys_of(items);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    press(c.key);
    press(key_enter);
    EXPECT_EQ(select(3, 3), c.expected);
    EXPECT_EQ(bar_item(), 3) << "the bar stays where it was";
    sim.wait_until(at_);
    while (key_poll() != 0) {  // the Enter left over after a hot key
    }
  }
}

TEST_F(MenuTest, KeysTypedBeforeTheMenuAreTaken) {
  menu_hotkeys_of(abcd);
  press('d');
  sim.wait_until(ms(50));
  EXPECT_EQ(select(4, 1), 4);
  EXPECT_EQ(sim.now(), ms(50));
}

TEST_F(MenuTest, BarRecoloursTheStripButKeepsHighlightedCellsAndPutsCellsBack) {
  sim.cell_write(screen_index(6, 17), platform::Cell{'*', 0x78});
  std::vector<platform::Cell> before;
  for (int i = 0; i < 80 * 25; ++i) before.push_back(sim.cell_read(i));

  bool probed = false;
  sim.probe_at(ms(15), [&] {
    probed = true;
    // Bar on item 2 (row 6): every cell of columns 10 to 17 in 0x70 but
    // the bright B and the bright star.
    for (int column = 10; column <= 17; ++column) {
      const platform::Cell cell = sim.cell_read(screen_index(6, column));
      const platform::Cell old = before[static_cast<std::size_t>(screen_index(6, column))];
      EXPECT_EQ(cell.character, old.character) << column;
      const int expected = (column == 12 || column == 17) ? old.attribute : attribute_inverse;
      EXPECT_EQ(cell.attribute, expected) << column;
    }
    EXPECT_EQ(sim.cell_read(screen_index(6, 9)), before[screen_index(6, 9)]);
    EXPECT_EQ(sim.cell_read(screen_index(6, 18)), before[screen_index(6, 18)]);
    for (int column = 10; column <= 17; ++column) {
      EXPECT_EQ(sim.cell_read(screen_index(5, column)), before[screen_index(5, column)])
          << "item 1 is put back as it was";
    }
  });
  press(key_down);
  press(key_enter);
  EXPECT_EQ(select(4, 1), 2);
  EXPECT_TRUE(probed);
  EXPECT_EQ(sim.cell(5, 9).attribute, attribute_inverse) << "the bar stays after Enter";
}

TEST_F(MenuTest, RunsOnTheCaptureSlotWhileTheEditPaneHasTheKeyboard) {
  interrupts.edit_capture = 1;
  menu_hotkeys_of(abcd);
  press(key_down);
  press(key_down);
  press(key_enter);
  EXPECT_EQ(select(4, 1), 3);
  press('b');
  EXPECT_EQ(select(4, 1), 2);
}

TEST_F(MenuTest, OutOfRangeArgumentsStayInsideTheScreenAndTheSaveArea) {
  press(key_enter);
  EXPECT_EQ(menu_select(25, 70, 200, 1, 0, 5, attribute_inverse), 1);
  EXPECT_EQ(sim.cell(24, 69).attribute, attribute_inverse);
  EXPECT_EQ(sim.cell(24, 79).attribute, attribute_inverse);
  EXPECT_EQ(sim.cell(24, 68).attribute, attribute_normal);
}

}  // namespace
}  // namespace beeplo
