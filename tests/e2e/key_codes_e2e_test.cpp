// The program's key readers on a real terminal: every key the program
// compares arrives with its key code, in both keyboard modes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "e2e/pty_terminal.h"

namespace beeplo::e2e {
namespace {

class KeyCodesOnTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyCodesOnTerminal, EveryKeyTheProgramComparesArrivesWithItsKeyCode) {
  struct Case {
    const char* typed;
    const char* code;
  };
  const Case cases[] = {
      {"\x7f", "08"},     {"\x08", "08"},     {"\r", "0D"},       {"\x1b", "1B"},
      {"\x1bOP", "BB"},   {"\x1bOQ", "BC"},   {"\x1bOR", "BD"},   {"\x1bOS", "BE"},
      {"\x1b[15~", "BF"}, {"\x1b[17~", "C0"}, {"\x1b[18~", "C1"}, {"\x1b[19~", "C2"},
      {"\x1b[20~", "C3"}, {"\x1b[21~", "C4"}, {"\x1b[11~", "BB"}, {"\x1b[A", "C8"},
      {"\x1b[B", "D0"},   {"\x1bOA", "C8"},   {"\x1bOB", "D0"},   {"\x1b[D", "CB"},
      {"\x1b[C", "CD"},   {"\x1b[2~", "D2"},  {"\x1b[3~", "D3"},  {"y", "79"},
      {"Y", "59"},        {"n", "6E"},        {"N", "4E"},        {"\x1b[1;5A", "C8"},
  };
  ScratchDir dir;
  PtyTerminal::Options options;
  options.argv = {KEY_CODES_PROBE_PATH, GetParam()};
  options.directory = dir.path();
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text("CODES 0", 5s)) << t.screen_text();
  int n = 0;
  for (const Case& c : cases) {
    t.type(c.typed);
    ++n;
    // The terminal may show the count's row before the code's row of the
    // same frame: wait for both.
    const std::string count = "CODES " + std::to_string(n);
    const int row = 1 + (n - 1) % 20;
    t.wait_for([&] { return t.row_text(0) == count && t.row_text(row) == c.code; }, 3s);
    ASSERT_EQ(t.row_text(0), count) << "after typing case " << n << ": " << t.screen_text();
    EXPECT_EQ(t.row_text(row), c.code) << "case " << n;
  }
  t.signal(SIGTERM);
  const std::optional<int> status = t.wait_exit(5s);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyCodesOnTerminal, ::testing::Values("console", "capture"));

}  // namespace
}  // namespace beeplo::e2e
