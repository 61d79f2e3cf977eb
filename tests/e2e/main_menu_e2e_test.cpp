// The built beeplo's main menu in a pseudo-terminal: its screen cell for
// cell, navigation with the arrows and hot keys, a typed line, the exit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "e2e/settings_files.h"
#include "platform/cp437.h"
#include "platform/linux/cell_style.h"
#include "support/main_menu_layout.h"

namespace beeplo::e2e {
namespace {

constexpr const char* title = "B E  -  E P  -  L O";
constexpr const char* notice = "Morse code practice: listen, key and record";
constexpr const char* up = "\x1b[A";
constexpr const char* down = "\x1b[B";
constexpr int bar_background = 7;  // the bar's 0x70: light grey

// beeplo started in a folder with valid settings, so that no calibration
// comes first; waits for the main menu.
class MainMenuOnTerminal : public ::testing::Test {
 protected:
  MainMenuOnTerminal() { file_write(dir_.path() / "BEEPLO.INI", valid_settings()); }
  void SetUp() override {
    PtyTerminal::Options options;
    options.argv = {BEEPLO_PATH, "--audio", "none"};  // the system's sound left alone
    options.directory = dir_.path();
    t_.emplace(options);
    ASSERT_TRUE(menu_shown(1)) << t().screen_text();
  }
  PtyTerminal& t() { return *t_; }

  // The item whose strip carries the bar (its first cell, a blank).
  int bar_item() {
    int found = 0;
    for (int item = 1; item <= 8; ++item) {
      if (t().cell(6 + (item - 1) * 2, 30).background ==
          platform::terminal_colour(bar_background)) {
        if (found != 0) return -1;
        found = item;
      }
    }
    return found;
  }
  // Waits for the main menu with the bar on an item.
  bool menu_shown(int item) {
    return t().wait_for([&] {
      return t().row_text(2).find(title) != std::string::npos &&
             t().row_text(23).find(notice) != std::string::npos && bar_item() == item;
    });
  }
  bool page_shown(std::string_view page_title) {
    return t().wait_for([&] { return t().screen_text().find(page_title) != std::string::npos; });
  }
  bool confirmation_shown() {
    return t().wait_for(
        [&] { return t().row_text(12).find("Exit Program (y/n)") != std::string::npos; });
  }
  // Answers the confirmation with y; the exit status.
  int exit_with(std::string_view opener, std::string_view yes) {
    t().type(opener);
    EXPECT_TRUE(confirmation_shown()) << t().screen_text();
    t().type(yes);
    const std::optional<int> status = t().wait_exit();
    if (!status || !WIFEXITED(*status)) return -1;
    return WEXITSTATUS(*status);
  }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
};

TEST_F(MainMenuOnTerminal, ScreenMatchesTheLayoutCellForCell) {
  const std::vector<platform::Cell> expected = testing::main_menu_expected_cells();
  const auto cell_matches = [&](int row, int column) {
    const auto i = static_cast<std::size_t>(row * 80 + column);
    const TerminalCell c = t().cell(row, column);
    return (c.text.empty() ? U" " : c.text) ==
               std::u32string(1, platform::cp437_glyph(expected[i].character)) &&
           c.foreground == platform::terminal_colour(expected[i].attribute & 0x0F) &&
           c.background == platform::terminal_colour((expected[i].attribute >> 4) & 0x07);
  };
  // The whole screen drawn (the fixture saw the menu's title, notice and
  // bar); the cells that differ are told one by one below.
  t().wait_for([&] {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        if (!cell_matches(row, column)) return false;
      }
    }
    return true;
  });
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto i = static_cast<std::size_t>(row * 80 + column);
      const TerminalCell c = t().cell(row, column);
      SCOPED_TRACE(::testing::Message() << "row " << row << ", column " << column);
      const std::u32string text = c.text.empty() ? U" " : c.text;
      EXPECT_EQ(text, std::u32string(1, platform::cp437_glyph(expected[i].character)));
      EXPECT_EQ(c.foreground, platform::terminal_colour(expected[i].attribute & 0x0F));
      EXPECT_EQ(c.background, platform::terminal_colour((expected[i].attribute >> 4) & 0x07));
    }
  }
  EXPECT_FALSE(t().cursor_visible());
  EXPECT_EQ(exit_with("x", "y"), 0);
}

TEST_F(MainMenuOnTerminal, ArrowsAndHotKeysNavigateAndXThenYEnds) {
  t().type(down);
  ASSERT_TRUE(menu_shown(2)) << t().screen_text();
  t().type(up);
  t().type(up);
  ASSERT_TRUE(menu_shown(8)) << "Up on item 1 goes round to item 8";
  t().type(down);
  ASSERT_TRUE(menu_shown(1)) << "Down on item 8 goes round to item 1";
  t().type("\x1bOB");  // Down in the application cursor-key encoding
  ASSERT_TRUE(menu_shown(2));

  // Hot keys choose at once; the bar comes back on the item chosen.
  t().type("w");
  ASSERT_TRUE(page_shown("T E L E G R A P H")) << t().screen_text();
  t().type("\x1b");
  ASSERT_TRUE(menu_shown(4)) << t().screen_text();
  t().type("Q");
  ASSERT_TRUE(page_shown("Q S O   T R A I N E R")) << t().screen_text();
  t().type("\x1b");
  ASSERT_TRUE(menu_shown(3)) << t().screen_text();
  t().type(down);
  t().type(up);
  t().type(up);
  t().type("\r");
  ASSERT_TRUE(page_shown("C O N T E S T  /  D X")) << t().screen_text();
  ASSERT_TRUE(t().wait_for_text("Your call")) << t().screen_text();
  t().type("\r");  // no call given yet
  t().type("\x1b");
  ASSERT_TRUE(menu_shown(2)) << t().screen_text();

  // Esc asks; keys other than y and n change nothing; n stays, on item 1.
  t().type("\x1b");
  ASSERT_TRUE(confirmation_shown()) << t().screen_text();
  // Taken in order: the menu on item 1 after N says they were taken, and
  // answered nothing (Enter would have been a yes, q the QSO trainer).
  t().type("\r");
  t().type("q");
  t().type("\x1b[D");
  t().type("N");
  ASSERT_TRUE(menu_shown(1)) << t().screen_text();

  EXPECT_EQ(exit_with("x", "Y"), 0);
}

TEST_F(MainMenuOnTerminal, AltWithALetterIsTheAltKeyNotEscAndTheLetter) {
  // A terminal sends Alt-X as Esc and x at once; the PC's Alt-X is an
  // extended key that no menu item answers to, and neither is Alt-Q.
  t().type("\x1bx");
  t().type("\x1bQ");
  // Keys are taken in order: once Down has moved the bar, the two before it
  // were taken, and neither asked to exit nor opened the QSO trainer.
  t().type(down);
  ASSERT_TRUE(menu_shown(2)) << t().screen_text();
  EXPECT_EQ(t().screen_text().find("Exit Program (y/n)"), std::string::npos) << t().screen_text();
  EXPECT_EQ(exit_with("x", "y"), 0);
}

TEST_F(MainMenuOnTerminal, TypedLineEchoesAtTheCursorAndIsTaken) {
  t().type("s");
  ASSERT_TRUE(t().wait_for([&] {
    return t().row_text(12).find("New Loop Speed:") != std::string::npos && t().cursor_visible();
  })) << t().screen_text();
  EXPECT_EQ(t().cursor_row(), 12);
  EXPECT_EQ(t().cursor_column(), 45) << "right after the prompt";
  // Five characters fit; the sixth is refused with a beep.
  t().type("123456");
  ASSERT_TRUE(t().wait_for([&] {
    return t().row_text(12).find("New Loop Speed: 12345") != std::string::npos;
  })) << t().screen_text();
  EXPECT_TRUE(t().wait_for([&] { return t().output().find('\a') != std::string::npos; }));
  EXPECT_EQ(t().row_text(12).find("123456"), std::string::npos);
  t().type("\x7f\x7f\x7f\x7f");
  t().type("\x1b");  // does nothing in a typed line
  t().pump(150ms);   // on its own: with a key at once it would be Alt and the key
  t().type("3");
  ASSERT_TRUE(t().wait_for([&] {
    return t().row_text(12).find("New Loop Speed: 13") != std::string::npos;
  })) << t().screen_text();
  EXPECT_TRUE(t().wait_for([&] { return t().cursor_column() == 47; }));
  t().type("\r");
  ASSERT_TRUE(menu_shown(5)) << t().screen_text();
  EXPECT_FALSE(t().cursor_visible());
  EXPECT_EQ(exit_with("\x1b", "y"), 0);
  EXPECT_EQ(file_bytes(dir_.path() / "BEEPLO.INI"), valid_settings(13));
}

}  // namespace
}  // namespace beeplo::e2e
