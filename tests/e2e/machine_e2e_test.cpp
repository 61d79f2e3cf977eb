// The Linux machine on a real pseudo-terminal, driven through the probe
// program (tests/e2e/machine_probe.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vterm.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>

#include "e2e/pty_terminal.h"
#include "platform/cp437.h"
#include "platform/linux/cell_style.h"

namespace beeplo::e2e {
namespace {

// The exit status that marks the probe's own orderly end. expect_orderly_end accepts no other, so
// the 70 of the uncaught exception test cannot pass for it.
constexpr int probe_done_status = 3;

// The caller may still change the returned options (term, size, environment) before it opens the
// terminal with them. Tests declare the ScratchDir ahead of the PtyTerminal, so the terminal is
// destroyed first and the directory outlasts it.
PtyTerminal::Options probe(const std::string& mode, const ScratchDir& dir) {
  PtyTerminal::Options options;
  options.argv = {BEEPLO_PROBE_PATH, mode};
  options.directory = dir.path();
  return options;
}

// The operator's screen is back as it was: main screen, cursor visible.
void expect_terminal_given_back(const PtyTerminal& t) {
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK) << "the terminal's own shape";
}

// A program killed by a signal fails at WIFEXITED, so this tells a handled SIGTERM or SIGHUP from
// the signal's default action. PROBE DONE is looked for after the exit, with the alternate screen
// left, so it has to stand on the operator's own screen. A failed ASSERT returns from this helper,
// not from the test that called it.
void expect_orderly_end(PtyTerminal& t) {
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value()) << t.screen_text();
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), probe_done_status);
  expect_terminal_given_back(t);
  EXPECT_NE(t.screen_text().find("PROBE DONE"), std::string::npos) << t.screen_text();
}

// The parameter is the terminal type that the probe is started under; it decides which colours and
// cursor controls the test expects.
class GlyphsOnTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(GlyphsOnTerminal, EveryByteShowsItsGlyphAndEveryAttributeItsColours) {
  ScratchDir dir;
  PtyTerminal::Options options = probe("glyphs", dir);
  options.term = GetParam();
  PtyTerminal t(options);
  // READY and the Z in the bottom right cell are awaited together, as output can arrive in pieces.
  // Had writing the last cell scrolled the screen, READY would no longer be in row 20.
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(20) == "READY" && t.cell(24, 79).text == U"Z"; }))
      << t.screen_text();
  // Control bytes (ESC, CR, LF, BEL...) are glyphs too: none of them moved
  // anything, so every byte sits in its own cell.
  for (int b = 0; b < 256; ++b) {
    // The bytes fill rows 1 to 4, 64 to a row: byte 200 is in row 1 + 3 = 4, column 8. An empty
    // cell counts as a space, so that a glyph which is a blank compares equal.
    const std::u32string shown = t.cell(1 + b / 64, b % 64).text;
    EXPECT_EQ(shown.empty() ? U" " : shown,
              std::u32string(1, platform::cp437_glyph(static_cast<std::uint8_t>(b))))
        << "byte " << b;
  }
  EXPECT_EQ(t.cell(1, 0x1B).text, U"\u2190") << "ESC shows as its arrow";
  // The row under the last bytes stays empty, which shows that no byte ran over the end of the
  // block.
  EXPECT_EQ(t.row_text(5), "");
  if (std::string(GetParam()) == "xterm-mono") {
    // This terminal cannot hide its cursor: it is parked in the last cell.
    EXPECT_EQ(t.cursor_row(), 24);
    EXPECT_EQ(t.cursor_column(), 79);
  } else {
    EXPECT_FALSE(t.cursor_visible());
  }

  const std::string term = GetParam();
  // The expected depth is written out here by name, so both 256color types are held to the sixteen
  // PC colours.
  const platform::ColourDepth depth = term == "xterm-mono" ? platform::ColourDepth::none
                                      : term == "xterm"    ? platform::ColourDepth::eight
                                                           : platform::ColourDepth::sixteen;
  // One row for a background and one column for a foreground, from row 6: foreground 14 on
  // background 1 is in row 7, column 14.
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const TerminalCell c = t.cell(6 + background, foreground);
      SCOPED_TRACE(testing::Message()
                   << "foreground " << foreground << " background " << background);
      // Foreground 8 counts as black too: with eight colours it becomes colour 0 in bold, which on
      // black must also be a blank.
      const bool black_on_black = (foreground & 7) == 0 && background == 0;
      switch (depth) {
        // With sixteen colours the brightness is part of the colour itself, so bold must stay off.
        case platform::ColourDepth::sixteen:
          EXPECT_EQ(c.text, U"X");
          EXPECT_EQ(c.foreground, platform::terminal_colour(foreground));
          EXPECT_EQ(c.background, platform::terminal_colour(background));
          EXPECT_FALSE(c.bold);
          break;
        // With eight colours the foreground is split: 12 is 8 + 4, shown as colour 4 in bold.
        case platform::ColourDepth::eight:
          EXPECT_EQ(c.background, platform::terminal_colour(background));
          if (black_on_black) {
            EXPECT_TRUE(c.text.empty() || c.text == U" ") << "black on black: a blank";
          } else {
            EXPECT_EQ(c.text, U"X");
            EXPECT_EQ(c.foreground, platform::terminal_colour(foreground & 7));
            EXPECT_EQ(c.bold, (foreground & 8) != 0) << "the bright bit as bold";
          }
          break;
        // Without colours a background other than 0 becomes reverse video and the bright bit bold.
        // Here foreground 8 on background 0 still shows its X, unlike in the eight colour case.
        case platform::ColourDepth::none:
          EXPECT_EQ(c.text.empty() || c.text == U" ", foreground == 0 && background == 0);
          EXPECT_EQ(c.reverse, background != 0);
          EXPECT_EQ(c.bold, (foreground & 8) != 0);
          break;
      }
    }
  }
  t.signal(SIGTERM);
  expect_orderly_end(t);
}

INSTANTIATE_TEST_SUITE_P(Terminals, GlyphsOnTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color", "xterm",
                                           "xterm-mono"),
                         [](const auto& test) {
                           // Test names in GoogleTest may hold letters, digits and underscores, so
                           // xterm-256color becomes xterm_256color.
                           std::string name = test.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(LinuxMachineKeys, TerminalInputArrivesAsPcKeyPressesWithoutSignals) {
  struct Case {
    const char* typed;
    // In the buffer entry the high byte is the scan code and the low byte the character: 1E61 is
    // scan code 1E with 61, the letter a. Arrow and function keys have 00 as the low byte, and the
    // pound sign comes with scan code 00 and its code page 437 byte, 9C.
    const char* seen;  // scan code, buffer entry
  };
  // The control characters are expected with the plain letter in the low byte: Ctrl-C gives 2E63,
  // not 2E03. The lone Esc stands last, so no later case's byte can follow it and be read as the
  // rest of a sequence.
  const Case cases[] = {
      {"a", "1E 1E61"},      {"\x03", "2E 2E63"},     {"\x1a", "2C 2C7A"},  // Ctrl-C, Ctrl-Z
      {"\x1c", "2B 2B5C"},   {"\x13", "1F 1F73"},     {"\x11", "10 1071"},  // Ctrl-\, -S, -Q
      {"\x1b[A", "48 4800"}, {"\x1bOP", "3B 3B00"},   {"\x1b[21~", "44 4400"},
      {"\x7f", "0E 0E08"},   {"\x08", "0E 0E08"},     {"\r", "1C 1C0D"},
      {"\t", "0F 0F09"},     {"\xc2\xa3", "00 009C"}, {"\x1b[3~", "53 5300"},
      {"\x1b", "01 011B"},  // a lone Esc, after the wait for more
  };
  ScratchDir dir;
  PtyTerminal t(probe("keys", dir));
  ASSERT_TRUE(t.wait_for_text("KEYS 0")) << t.screen_text();
  int n = 0;
  // Case n is shown in row n, under the count in row 0. The next case is typed once both are on
  // the screen, so a wrong press is reported against the case that caused it.
  for (const Case& c : cases) {
    t.type(c.typed);
    ++n;
    const std::string count = "KEYS " + std::to_string(n) + "/" + std::to_string(n);
    ASSERT_TRUE(t.wait_for([&] { return t.row_text(0) == count && !t.row_text(n).empty(); }))
        << "after typing case " << n << ": " << t.screen_text();
    EXPECT_EQ(t.row_text(n), c.seen) << "case " << n;
  }
  t.signal(SIGTERM);
  expect_orderly_end(t);
}

TEST(LinuxMachineCursor, FollowsTheHardwareCursorPositionAndShape) {
  ScratchDir dir;
  PtyTerminal t(probe("cursor", dir));
  ASSERT_TRUE(t.wait_for_text("STEP 0"));
  // The text of a step can reach the terminal before the cursor has moved, so the cursor is waited
  // for and then checked in full.
  EXPECT_TRUE(t.wait_for([&] { return t.cursor_visible() && t.cursor_row() == 2; }));
  EXPECT_EQ(t.cursor_row(), 2);
  EXPECT_EQ(t.cursor_column(), 5);
  EXPECT_EQ(t.cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text("STEP 1"));
  EXPECT_TRUE(t.wait_for([&] { return !t.cursor_visible(); }));
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text("STEP 2"));
  EXPECT_TRUE(t.wait_for(
      [&] { return t.cursor_visible() && t.cursor_row() == 10 && t.cursor_column() == 40; }));
  EXPECT_EQ(t.cursor_row(), 10);
  EXPECT_EQ(t.cursor_column(), 40);
  EXPECT_EQ(t.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK) << "start line 0: a block";
  t.signal(SIGTERM);
  expect_orderly_end(t);
}

TEST(LinuxMachineScreen, ASmallTerminalShowsANoticeAndThenTheScreenAgain) {
  ScratchDir dir;
  PtyTerminal::Options options = probe("glyphs", dir);
  // Too small both ways; the later resize to 25 by 79 is one column short, and 25 by 80 fits
  // exactly.
  options.rows = 20;
  options.columns = 70;
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text("80 x 25")) << t.screen_text();
  auto program_screen_shown = [&] {
    return t.row_text(20) == "READY" && t.cell(24, 79).text == U"Z";
  };
  t.resize(30, 100);
  ASSERT_TRUE(t.wait_for(program_screen_shown))
      << "what the program drew meanwhile is there: " << t.screen_text();
  // Byte 0x41 is 65, so its glyph is in row 1 + 1 = 2, column 1.
  EXPECT_EQ(t.cell(1 + 0x41 / 64, 0x41 % 64).text, U"A");
  EXPECT_EQ(t.screen_text().find("80 x 25"), std::string::npos);
  t.resize(25, 79);
  ASSERT_TRUE(t.wait_for_text("80 x 25")) << t.screen_text();
  t.resize(25, 80);
  ASSERT_TRUE(t.wait_for(program_screen_shown)) << t.screen_text();
  t.signal(SIGTERM);
  expect_orderly_end(t);
}

// Keys typed while the notice shows would act on a screen the operator
// cannot see: they wait, and come once the screen fits again.
TEST(LinuxMachineScreen, KeysTypedWhileTheNoticeShowsWaitForTheScreen) {
  ScratchDir dir;
  for (const bool fits_again : {false, true}) {
    SCOPED_TRACE(fits_again ? "the screen fits again" : "the program ends meanwhile");
    PtyTerminal t(probe("keys", dir));
    ASSERT_TRUE(t.wait_for_text("KEYS 0")) << t.screen_text();
    t.resize(24, 80);
    ASSERT_TRUE(t.wait_for_text("80 x 25")) << t.screen_text();
    t.type("abc");
    // The notice drawn again for another size too small, after the keys.
    const std::size_t drawn = t.output().size();
    // The old notice would satisfy a wait for its text, so the growth of the output past the size
    // noted before is what shows the new drawing.
    t.resize(24, 79);
    ASSERT_TRUE(t.wait_for([&] { return t.output().size() > drawn; }));
    if (fits_again) {
      t.resize(25, 80);
      ASSERT_TRUE(t.wait_for_text("KEYS 3/3")) << "none lost: " << t.screen_text();
    }
    // When the screen never fits again, the keys are still held back at this point, and the end
    // must not hand them over: the probe then reports 0 seen, not 3.
    t.signal(SIGTERM);
    expect_orderly_end(t);
    EXPECT_NE(t.screen_text().find(fits_again ? "KEYS SEEN 3" : "KEYS SEEN 0"), std::string::npos)
        << t.screen_text();
  }
}

TEST(LinuxMachineScreen, RedrawsWhileTheProgramBusyWaits) {
  ScratchDir dir;
  PtyTerminal t(probe("busy", dir));
  ASSERT_TRUE(t.wait_for([&] { return !t.row_text(0).empty(); }));
  const std::string first = t.row_text(0);
  // No key is typed between the two looks, so a changed row 0 can come from nothing but the
  // program's own running.
  EXPECT_TRUE(t.wait_for([&] { return t.row_text(0) != first; }));
  t.signal(SIGTERM);
  expect_orderly_end(t);
}

TEST(LinuxMachineOutput, StandardOutputGoesIntoTheCellsThenToTheRealOutput) {
  ScratchDir dir;
  PtyTerminal t(probe("output", dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  // Ten blanks and then the word, so the H is in column 10 of row 3, the cell whose colours are
  // checked next.
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(3) == "          HELLO"; })) << t.screen_text();
  const TerminalCell h = t.cell(3, 10);
  EXPECT_EQ(h.foreground, platform::terminal_colour(0xE)) << "the cell's attribute stays";
  EXPECT_EQ(h.background, platform::terminal_colour(1));
  // This mode ends on a key instead of a signal, with the same status and farewell.
  t.type("x");
  expect_orderly_end(t);
  EXPECT_EQ(t.screen_text().find("HELLO"), std::string::npos) << "only on the program's screen";
}

TEST(LinuxMachineShutdown, HangupEndsInOrder) {
  ScratchDir dir;
  PtyTerminal t(probe("glyphs", dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  // By default a hangup would kill the process; here it must lead to the same orderly end as
  // SIGTERM.
  t.signal(SIGHUP);
  expect_orderly_end(t);
}

TEST(LinuxMachineShutdown, ASecondRequestAfterASecondEndsAProgramThatDoesNotStop) {
  ScratchDir dir;
  PtyTerminal t(probe("stubborn", dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  t.signal(SIGTERM);
  t.signal(SIGTERM);  // at once: taken as the same request
  ASSERT_TRUE(t.wait_for_text("IGNORING"));
  // The wait is longer than the second within which requests count as one. It starts after
  // IGNORING has been seen, so a slow machine can only lengthen it.
  t.pump(1200ms);
  ASSERT_FALSE(t.exited());
  t.signal(SIGTERM);
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  // The program dies of the signal here, without the probe's status or its PROBE DONE, so just the
  // state of the terminal is checked afterwards.
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), SIGTERM);
  expect_terminal_given_back(t);
}

class FatalSignal : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignal, GivesTheTerminalBackThenActsAsTheSignal) {
  ScratchDir dir;
  PtyTerminal t(probe("glyphs", dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  // Without this the check that the alternate screen is off at the end would also pass for a
  // program that had never switched to it.
  ASSERT_TRUE(t.alternate_screen());
  t.signal(GetParam());
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  // The parent must see the true cause of death, not an exit status from the code that restored
  // the terminal.
  EXPECT_EQ(WTERMSIG(*status), GetParam());
  expect_terminal_given_back(t);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, ::testing::Values(SIGSEGV, SIGABRT, SIGUSR1),
                         [](const auto& test) {
                           // sigabbrev_np is a GNU extension that gives the name without its
                           // prefix, SEGV for SIGSEGV.
                           return std::string("SIG") + sigabbrev_np(test.param);
                         });

TEST(LinuxMachineFailure, AnExceptionInTheProgramGivesTheTerminalBackFirst) {
  ScratchDir dir;
  PtyTerminal t(probe("throw", dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  t.type("x");
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  // An exception out of the program is an ordinary exit with status 70, whereas the faults of
  // LinuxMachineAbort end in SIGABRT.
  EXPECT_EQ(WEXITSTATUS(*status), 70);
  expect_terminal_given_back(t);
  EXPECT_NE(t.screen_text().find("beeplo: internal error: probe failure"), std::string::npos)
      << "the message lands on the operator's screen: " << t.screen_text();
}

// A fault that the program cannot go on from aborts, the terminal given
// back first and the message on the operator's screen.
struct AbortCase {
  // Becomes the end of the test's name, so it must be unique in the list and without spaces or
  // hyphens.
  const char* name;
  const char* mode;
  // Looked for as a part of the screen's text, so it need not be the whole line.
  const char* message;
};

class LinuxMachineAbort : public ::testing::TestWithParam<AbortCase> {};

TEST_P(LinuxMachineAbort, GivesTheTerminalBackAndShowsTheMessage) {
  ScratchDir dir;
  PtyTerminal t(probe(GetParam().mode, dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  // READY shows that the screen is set up; the key then sets off the fault, so the terminal really
  // has something to give back.
  t.type("x");
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), SIGABRT);
  expect_terminal_given_back(t);
  EXPECT_NE(t.screen_text().find(GetParam().message), std::string::npos) << t.screen_text();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinuxMachineAbort,
    ::testing::Values(
        // An exception at interrupt level, out of the input reader's thread.
        AbortCase{"ExceptionAtInterruptLevel", "handler-throw", "keyboard handler failure"},
        // A wait that nothing could end.
        AbortCase{"WaitWithInterruptsDisabled", "wait-disabled",
                  "beeplo: internal error: idle_wait with interrupts disabled"}),
    [](const ::testing::TestParamInfo<AbortCase>& param) { return std::string(param.param.name); });

// The probe that runs the command interpreter, which is a script that says
// where it is, waits for a line and exits with 7.
PtyTerminal::Options shell_probe(const ScratchDir& dir) {
  const auto script = dir.path() / "shell.sh";
  {
    // The inner block closes the file before the script is run: the text is then written out, and
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream out(script);
    out << "#!/bin/sh\necho IN-THE-SHELL\nread answer\nexit 7\n";
  }
  // A file made by ofstream is not executable until it is given the permission.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  PtyTerminal::Options options = probe("shell", dir);
  options.environment = {{"SHELL", script.string()}};
  return options;
}

TEST(LinuxMachineShell, TheCommandInterpreterGetsTheTerminalAndGivesItBack) {
  ScratchDir dir;
  PtyTerminal t(shell_probe(dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  t.type("x");
  // The operator's screen has to be back before the interpreter writes, or its output would land
  // on the program's screen.
  ASSERT_TRUE(t.wait_for([&] { return !t.alternate_screen(); }));
  ASSERT_TRUE(t.wait_for_text("IN-THE-SHELL")) << t.screen_text();
  EXPECT_TRUE(t.cursor_visible());
  // The script's read needs a whole line. The carriage return ends it because the terminal is in
  // its cooked mode again, which turns it into a newline.
  t.type("done\r");
  ASSERT_TRUE(t.wait_for_text("STATUS 7")) << t.screen_text();
  EXPECT_TRUE(t.alternate_screen());
  // The program's screen is drawn again without the interpreter's text, which stays on the
  // operator's screen.
  EXPECT_EQ(t.screen_text().find("IN-THE-SHELL"), std::string::npos);
  t.signal(SIGTERM);
  expect_orderly_end(t);
}

TEST(LinuxMachineShell, CtrlCInTheCommandInterpreterIsTheInterpretersOnly) {
  ScratchDir dir;
  PtyTerminal t(shell_probe(dir));
  ASSERT_TRUE(t.wait_for_text("READY"));
  t.type("x");
  ASSERT_TRUE(t.wait_for_text("IN-THE-SHELL")) << t.screen_text();
  t.type("\x03");  // the terminal's interrupt character, cooked for the shell
  // 130 is 128 + 2, the shell's way of reporting an end by SIGINT. The same byte is a plain key
  // press while the program itself holds the terminal.
  ASSERT_TRUE(t.wait_for_text("STATUS 130")) << t.screen_text();
  EXPECT_FALSE(t.exited());
  t.signal(SIGTERM);
  expect_orderly_end(t);
}

}  // namespace
}  // namespace beeplo::e2e
