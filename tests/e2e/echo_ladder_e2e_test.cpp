// The echo ladder of the built program in a pseudo-terminal: Single Calls
// answered on the hand key through the fifo key line, keyed in real time
// with a person's fist, judged, and its chart drawn in the terminal's
// cells.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "e2e/real_time_keying.h"
#include "e2e/run_seed.h"
#include "e2e/settings_files.h"
#include "testkit/human_fist.h"

namespace beeplo::e2e {
namespace {

constexpr const char* main_title = "B E  -  E P  -  L O";
constexpr const char* contest_title = "C O N T E S T  /  D X";

// The chart's strip rows hold the eighth blocks (U+258F to U+2588) from
// the chart's first column on.
bool strip_drawn(const std::string& row) {
  return row.size() > 8 && row.find("\xE2\x96", 8) != std::string::npos;
}

TEST(EchoLadderOnTerminal, ACallKeyedBackOnTheHandKeyIsJudgedAndCharted) {
  ScratchDir dir;
  file_write(dir.path() / "BEEPLO.INI", valid_settings(380));
  std::ofstream(dir.path() / "TRAINERS.INI")
      << "version = 1\n[contest]\ncall = DL1ABC\nstart_wpm = 30\necho_ladder = yes\n";
  std::ofstream(dir.path() / "calls.scp") << "K1ABC\n";
  const std::uint64_t seed = run_seed();
  PtyTerminal::Options o;
  o.argv = {BEEPLO_PATH, "--audio", "wav:run.wav", "--calls", "calls.scp", "--com1", "fifo:key"};
  o.directory = dir.path();
  o.environment = {{"BEEPLO_SEED", std::to_string(seed)}};
  PtyTerminal t(o);
  ASSERT_TRUE(t.wait_for_text(main_title)) << t.screen_text();
  t.type("o");
  ASSERT_TRUE(t.wait_for_text(contest_title)) << t.screen_text();
  t.type("s");
  ASSERT_TRUE(t.wait_for_text("Your turn: key the call back.")) << t.screen_text();

  const int fifo = ::open((dir.path() / "key").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0) << "the program holds the fifo open";
  const testkit::Fist fist = testkit::human_fist(seed, 0.05);
  key_in_real_time(testkit::key_text("K1ABC", testkit::fist_keying(fist, "K1ABC", 30, 0, seed)),
                   [&](bool down) { ASSERT_EQ(::write(fifo, down ? "1" : "0", 1), 1); });
  ::close(fifo);

  ASSERT_TRUE(t.wait_for_text("K1ABC: keyed K1ABC, right")) << fist.describe() << "\n"
                                                            << t.screen_text();
  EXPECT_TRUE(t.wait_for([&] { return strip_drawn(t.row_text(5)) && strip_drawn(t.row_text(6)); }))
      << t.screen_text();
  // The chart's lines follow its strips: wait for them too.
  EXPECT_TRUE(t.wait_for_text("Your speed ")) << t.screen_text();

  t.type("\x1b");  // Esc on the chart: end the run?
  ASSERT_TRUE(t.wait_for_text("End Single Calls now (y/n)")) << t.screen_text();
  t.type("y");
  ASSERT_TRUE(t.wait_for_text("SINGLE CALLS STOPPED")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text("Your sending: ")) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(contest_title)) << t.screen_text();
  t.type("\x1b");
  exit_from_main_menu(t);
}

}  // namespace
}  // namespace beeplo::e2e
