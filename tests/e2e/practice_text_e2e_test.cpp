// The practice text of the built program in a pseudo-terminal, with real
// files: a text typed on the page editor, saved, loaded again and sent
// (the WAV file decoded back to it); random groups generated, saved and
// sent; the operator's shell and the screen back afterwards, cell for cell.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "e2e/run_seed.h"
#include "e2e/settings_files.h"
#include "testkit/morse_decoder.h"
#include "testkit/sound.h"

namespace beeplo::e2e {
namespace {

constexpr const char* main_title = "B E  -  E P  -  L O";
constexpr const char* trainer_title = "C W  -  T R A I N E R";
constexpr const char* end_header =
    " * *   E N D  * *                                        Any Key = Back to Menu";
constexpr const char* escape = "\x1b";
constexpr const char* down = "\x1b[B";

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The text the decoder reads in the sidetone of the WAV file.
std::string heard(const std::filesystem::path& wav) {
  const std::vector<testkit::DecodedSignal> signals = testkit::decode_sound(testkit::read_wav(wav));
  if (signals.size() != 1) return "(" + std::to_string(signals.size()) + " tones)";
  return signals[0].text;
}

class PracticeTextOnTerminal : public ::testing::Test {
 protected:
  // The program at 45 wpm, its sidetone into a WAV file, in the trainer
  // menu.
  void start(std::vector<std::pair<std::string, std::string>> environment = {},
             const std::vector<std::string>& arguments = {}) {
    file_write(dir_.path() / "BEEPLO.INI", settings_with_speed(16, 24));
    PtyTerminal::Options options;
    options.argv = {BEEPLO_PATH, "--audio", "wav:side.wav"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.directory = dir_.path();
    options.environment = std::move(environment);
    t_.emplace(options);
    ASSERT_TRUE(t().wait_for_text(main_title)) << t().screen_text();
    t().type("c");
    ASSERT_TRUE(t().wait_for_text(trainer_title)) << t().screen_text();
  }
  PtyTerminal& t() { return *t_; }
  bool trainer_menu_back() { return t().wait_for_text(trainer_title); }
  // A key, once the screen shows `text`.
  void when_shown(const std::string& text, const std::string& key) {
    ASSERT_TRUE(t().wait_for_text(text)) << t().screen_text();
    t().type(key);
  }
  // The disk menu's Buffer to File or File to Buffer with a name, done: the
  // file is written or read once the disk menu is closed (the trainer
  // menu's title stays on the screen behind it all along).
  void disk(const std::string& item, const std::string& prompt, const std::string& name) {
    t().type("d");
    when_shown("uffer to File", item);
    when_shown(prompt, name + "\r");
    ASSERT_TRUE(t().wait_for([&] {
      return t().screen_text().find("uffer to File") == std::string::npos;
    })) << t().screen_text();
    ASSERT_TRUE(trainer_menu_back()) << t().screen_text();
  }
  void text_typed(const std::vector<std::string>& lines) {
    t().type("t");
    ASSERT_TRUE(t().wait_for_text("Escape = Back to Menu")) << t().screen_text();
    for (const std::string& line : lines) t().type(line + "\r");
    ASSERT_TRUE(t().wait_for_text(lines.back())) << t().screen_text();
    t().type(escape);
    ASSERT_TRUE(trainer_menu_back()) << t().screen_text();
  }
  std::string echo() {
    std::string text;
    for (int row = 1; row <= 12; ++row) text += t().row_text(row);
    return text;
  }
  void leave() {
    t().type("x");
    when_shown(main_title, "x");
    when_shown("Exit Program (y/n)", "y");
    const std::optional<int> status = t().wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
};

TEST_F(PracticeTextOnTerminal, ATypedTextIsSavedLoadedAndSent) {
  start();
  text_typed({"cq cq", "de test"});
  disk("b", "Write File:", "typed.txt");
  std::string file = "cq cq" + std::string(75, ' ') + "\r" + "de test" + std::string(73, ' ');
  for (int row = 2; row < 23; ++row) file += "\r" + std::string(80, ' ');
  file += "\x1b";
  EXPECT_EQ(file_bytes(dir_.path() / "typed.txt"), Bytes(file.begin(), file.end()));

  text_typed({"other"});  // the text in the buffer now
  disk("f", "Load File:", "typed.txt");
  t().type("s");
  ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == end_header; })) << t().screen_text();
  EXPECT_NE(echo().find("cq cq de test"), std::string::npos) << echo();
  t().type(" ");
  ASSERT_TRUE(trainer_menu_back());
  leave();
  EXPECT_EQ(heard(dir_.path() / "side.wav"), "CQ CQ DE TEST");
}

TEST_F(PracticeTextOnTerminal, GeneratedGroupsAreSavedAndSent) {
  start({{"BEEPLO_SEED", std::to_string(run_seed())}});
  t().type("a");
  when_shown("random:", "\r");
  when_shown("Random Group Length y/n", "n");
  ASSERT_TRUE(t().wait_for_text("CREATING RANDOM")) << t().screen_text();
  ASSERT_TRUE(trainer_menu_back()) << t().screen_text();
  disk("b", "Write File:", "groups.txt");
  const Bytes written = file_bytes(dir_.path() / "groups.txt");
  ASSERT_EQ(written.size(), 3900u + 49 + 1);
  const std::string file(written.begin(), written.end());
  EXPECT_EQ(file.substr(77, 3), "\r\r\n") << "the first line's end";
  const std::string first_groups = file.substr(0, 17);  // three groups

  t().type("s");
  ASSERT_TRUE(t().wait_for([&] { return echo().find(first_groups) != std::string::npos; }))
      << t().screen_text();
  t().type(escape);
  ASSERT_TRUE(trainer_menu_back()) << t().screen_text();
  leave();
  const std::string text = heard(dir_.path() / "side.wav");
  EXPECT_EQ(text.substr(0, 17), upper(first_groups));
  EXPECT_EQ(upper(file).substr(0, text.size()), text) << "as generated, up to the Escape";
}

// A name pasted at the prompt with its Enter, in one write, longer than the
// keyboard buffer's 15 keys: it arrives whole (a terminal in bracketed paste
// mode marks the paste; the marks are no keys).
TEST_F(PracticeTextOnTerminal, ANamePastedAtThePromptArrivesWholeWithItsEnter) {
  start();
  // The page editor takes a pasted line whole too.
  const std::string line = "cq cq cq de dl1abc dl1abc dl1abc pse k 5nn 599 tu 73 es gl";
  text_typed({line});
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"practice-2026-12-25.txt", "", ""},
      {"practice-2026-12-26.txt", "\x1b[200~", "\x1b[201~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t().type("d");
    when_shown("uffer to File", "b");
    when_shown("Write File:", std::string(c.before) + c.name + c.after + "\r");
    ASSERT_TRUE(t().wait_for([&] {
      return t().screen_text().find("Write File:") == std::string::npos;
    })) << t().screen_text();
    ASSERT_TRUE(std::filesystem::exists(dir_.path() / c.name)) << t().screen_text();
    const Bytes written = file_bytes(dir_.path() / c.name);
    EXPECT_EQ(std::string(written.begin(), written.end()).substr(0, line.size()), line);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "practice-2026-1"));
  leave();
}

// Write File refuses the program's own files, under any name for them, and
// leaves them as they were.
TEST_F(PracticeTextOnTerminal, WriteFileRefusesTheProgramsOwnFiles) {
  std::ofstream(dir_.path() / "TRAINERS.INI") << "version = 1\n";
  std::ofstream(dir_.path() / "calls.scp") << "K1ABC\n";
  start({}, {"--trace", "run.trace", "--calls", "calls.scp"});
  text_typed({"cq"});
  const std::string folder = dir_.path().filename().string();
  for (const std::string& name :
       std::vector<std::string>{"BEEPLO.INI", "./TRAINERS.INI", "../" + folder + "/calls.scp",
                                "run.trace", "side.wav", "QSO.LOG", "PRACTICE.LOG"}) {
    SCOPED_TRACE(name);
    const Bytes before = file_bytes(dir_.path() / name);
    t().type("d");
    when_shown("uffer to File", "b");
    when_shown("Write File:", name + "\r");
    when_shown("BEEPLO'S OWN FILE - CHOOSE ANOTHER NAME", " ");
    ASSERT_TRUE(t().wait_for([&] {
      return t().screen_text().find("Write File:") == std::string::npos;
    })) << t().screen_text();
    const Bytes after = file_bytes(dir_.path() / name);
    EXPECT_NE(std::string(after.begin(), after.end()).substr(0, 2), "cq");
    if (!name.ends_with(".trace") && !name.ends_with(".wav")) {
      EXPECT_EQ(after, before);
    }
    if (name.ends_with(".LOG")) {
      EXPECT_FALSE(std::filesystem::exists(dir_.path() / name)) << "not made by the refusal";
    }
  }
  disk("b", "Write File:", "mine.txt");  // another name is written
  const Bytes mine = file_bytes(dir_.path() / "mine.txt");
  EXPECT_EQ(std::string(mine.begin(), mine.end()).substr(0, 2), "cq");
  leave();
}

// The shell as a script of the test's, in the scratch folder.
std::string shell_script(const std::filesystem::path& folder, const std::string& body) {
  const std::filesystem::path script = folder / "shell.sh";
  std::ofstream(script) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script.string();
}

TEST_F(PracticeTextOnTerminal, AShellThatCannotBeStartedIsSaidAndTheMenuComesBack) {
  start({{"SHELL", (dir_.path() / "no-such-shell").string()}});
  t().type("d");
  when_shown("uffer to File", "e");
  when_shown("THE SHELL OF $SHELL CANNOT BE STARTED", " ");
  ASSERT_TRUE(t().wait_for(
      [&] { return t().screen_text().find("CANNOT BE STARTED") == std::string::npos; }));
  ASSERT_TRUE(trainer_menu_back()) << t().screen_text();
  leave();
}

// A shell without job control stopped by Ctrl-Z would wait for ever: it
// goes on.
TEST_F(PracticeTextOnTerminal, AStoppedShellIsContinued) {
  start(
      {{"SHELL", shell_script(dir_.path(), "kill -STOP $$\necho GOES-ON-$((40 + 2))\nread x\n")}});
  t().type("d");
  when_shown("uffer to File", "e");
  when_shown("GOES-ON-42", "\r");
  ASSERT_TRUE(t().wait_for([&] { return t().alternate_screen(); }));
  ASSERT_TRUE(trainer_menu_back()) << t().screen_text();
  leave();
}

// SIGTERM while the shell runs reaches the shell, and the program ends
// after it, settings saved.
TEST_F(PracticeTextOnTerminal, SigtermDuringTheShellEndsTheShellThenTheProgram) {
  start({{"SHELL", shell_script(dir_.path(), "echo IN-THE-SHELL\nread x\n")}});
  t().type("d");
  when_shown("uffer to File", "e");
  ASSERT_TRUE(t().wait_for_text("IN-THE-SHELL")) << t().screen_text();
  t().signal(SIGTERM);
  const std::optional<int> status = t().wait_exit();
  ASSERT_TRUE(status.has_value()) << "still waiting for the shell";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(PracticeTextOnTerminal, TheShellGetsTheTerminalAndTheScreenComesBack) {
  start({{"SHELL", ""}});                      // none named: /bin/sh
  for (int i = 0; i < 4; ++i) t().type(down);  // the bar on Disk i/o, Dos
  // The bar on it: its letters unlike those of the item above.
  const auto item_cell = [&](const std::string& item) {
    for (int row = 0; row < 25; ++row) {
      const std::size_t at = t().row_text(row).find(item);
      if (at != std::string::npos) return t().cell(row, static_cast<int>(at) + 2);
    }
    return TerminalCell{};
  };
  ASSERT_TRUE(t().wait_for([&] {
    const TerminalCell disk = item_cell("Disk i/o");
    const TerminalCell text = item_cell("Text to");
    return disk.reverse != text.reverse || disk.background != text.background;
  })) << t().screen_text();
  std::vector<TerminalCell> before;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) before.push_back(t().cell(row, column));
  }
  t().type("\r");
  when_shown("scape to  Dos", "e");
  ASSERT_TRUE(t().wait_for([&] { return !t().alternate_screen(); }));
  EXPECT_TRUE(t().cursor_visible());
  t().type("echo IN-THE-$((40 + 2))\r");
  ASSERT_TRUE(t().wait_for_text("IN-THE-42")) << t().screen_text();
  t().type("exit\r");
  ASSERT_TRUE(t().wait_for([&] { return t().alternate_screen(); }));
  ASSERT_TRUE(trainer_menu_back()) << t().screen_text();
  // The whole screen back as it was (waited for: it is drawn anew).
  const auto differing = [&] {
    int cells = 0;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const TerminalCell& a = before[static_cast<std::size_t>(row * 80 + column)];
        const TerminalCell b = t().cell(row, column);
        const auto text = [](const TerminalCell& c) { return c.text.empty() ? U" " : c.text; };
        if (text(a) != text(b) || a.foreground != b.foreground || a.background != b.background ||
            a.bold != b.bold || a.reverse != b.reverse) {
          ++cells;
        }
      }
    }
    return cells;
  };
  t().wait_for([&] { return differing() == 0 && !t().cursor_visible(); });
  EXPECT_FALSE(t().cursor_visible());
  EXPECT_EQ(differing(), 0) << t().screen_text();
  t().type("s");  // the keys are the program's again
  when_shown("BUFFER EMPTY", " ");
  ASSERT_TRUE(trainer_menu_back());
  leave();
}

}  // namespace
}  // namespace beeplo::e2e
