// The program's key readers on a real terminal: every key the program
// compares arrives with its key code, in both keyboard modes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"

namespace beeplo::e2e {
namespace {

class KeyCodesOnTerminal : public ::testing::TestWithParam<const char*> {};

struct Case {
  const char* typed;
  const char* code;
};

// Types each case into the probe and reads the key code it shows.
void codes_check(const std::vector<Case>& cases, bool keyboard_protocol) {
  ScratchDir dir;
  PtyTerminal::Options options;
  options.argv = {KEY_CODES_PROBE_PATH, ::testing::TestWithParam<const char*>::GetParam()};
  if (keyboard_protocol) options.argv.emplace_back("keyboard");
  options.directory = dir.path();
  options.keyboard_protocol = keyboard_protocol;
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text("CODES 0")) << t.screen_text();
  int n = 0;
  for (const Case& c : cases) {
    t.type(c.typed);
    ++n;
    // The terminal may show the count's row before the code's row of the
    // same frame: wait for both.
    const std::string count = "CODES " + std::to_string(n);
    const int row = 1 + (n - 1) % 20;
    t.wait_for([&] { return t.row_text(0) == count && t.row_text(row) == c.code; });
    ASSERT_EQ(t.row_text(0), count) << "after typing case " << n << ": " << t.screen_text();
    EXPECT_EQ(t.row_text(row), c.code) << "case " << n;
  }
  t.signal(SIGTERM);
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
}

TEST_P(KeyCodesOnTerminal, EveryKeyTheProgramComparesArrivesWithItsKeyCode) {
  codes_check(
      {
          {"\x7f", "08"},     {"\x08", "08"},     {"\r", "0D"},       {"\x1b", "1B"},
          {"\x1bOP", "BB"},   {"\x1bOQ", "BC"},   {"\x1bOR", "BD"},   {"\x1bOS", "BE"},
          {"\x1b[15~", "BF"}, {"\x1b[17~", "C0"}, {"\x1b[18~", "C1"}, {"\x1b[19~", "C2"},
          {"\x1b[20~", "C3"}, {"\x1b[21~", "C4"}, {"\x1b[11~", "BB"}, {"\x1b[A", "C8"},
          {"\x1b[B", "D0"},   {"\x1bOA", "C8"},   {"\x1bOB", "D0"},   {"\x1b[D", "CB"},
          {"\x1b[C", "CD"},   {"\x1b[2~", "D2"},  {"\x1b[3~", "D3"},  {"y", "79"},
          {"Y", "59"},        {"n", "6E"},        {"N", "4E"},        {"\x1b[1;5A", "C8"},
      },
      false);
}

// With the keyboard as a key line device the terminal sends every key in
// the keyboard protocol, its release too; each arrives as in the usual
// encodings, and neither the releases nor the keying key (right Ctrl)
// reach the program.
TEST_P(KeyCodesOnTerminal, InTheKeyboardProtocolEveryKeyArrivesWithTheSameKeyCode) {
  codes_check(
      {
          {"\x1b[127u\x1b[127;1:3u", "08"},
          {"\x1b[57448;5u\x1b[104;5u\x1b[104;1:3u\x1b[57448;1:3u", "68"},
          {"\x1b[104;5u\x1b[104;5:3u", "08"},
          {"\x1b[13u\x1b[13;1:3u", "0D"},
          {"\x1b[27u\x1b[27;1:3u", "1B"},
          {"\x1b[P\x1b[1;1:3P", "BB"},
          {"\x1b[1;1:1Q\x1b[1;1:3Q", "BC"},
          {"\x1b[R\x1b[1;1:3R", "BD"},
          {"\x1b[S\x1b[1;1:3S", "BE"},
          {"\x1b[15~\x1b[15;1:3~", "BF"},
          {"\x1b[21~\x1b[21;1:3~", "C4"},
          {"\x1b[A", "C8"},
          {"\x1b[1;1:2A", "C8"},  // its auto-repeat types it again
          {"\x1b[1;1:3A\x1b[B\x1b[1;1:3B", "D0"},
          {"\x1b[D\x1b[1;1:3D", "CB"},
          {"\x1b[C\x1b[1;1:3C", "CD"},
          {"\x1b[2~\x1b[2;1:3~", "D2"},
          {"\x1b[3~\x1b[3;1:3~", "D3"},
          {"\x1b[121;;121u\x1b[121;1:3u", "79"},
          {"\x1b[57441;2u\x1b[121:89;2;89u\x1b[121:89;2:3u\x1b[57441;1:3u", "59"},
          {"\x1b[110;;110u\x1b[110;1:3u", "6E"},
          {"\x1b[110:78;2;78u\x1b[110:78;2:3u", "4E"},
          {"\x1b[1;5A\x1b[1;5:3A", "C8"},
      },
      true);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyCodesOnTerminal, ::testing::Values("console", "capture"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
}  // namespace beeplo::e2e
