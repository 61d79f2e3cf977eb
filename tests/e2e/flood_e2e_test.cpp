// The built beeplo in a pseudo-terminal under a flood of input on each of
// its screens: random bytes, pastes (plain and bracketed) and escape
// sequences, whole and cut short, as fast as the terminal takes them. The
// program takes all of it (no write of the flood waits for ever), crashes
// nowhere, and ends in order when asked (or when the flood itself confirmed
// the exit), its settings saved. SHELL is /bin/false, so that no flood
// reaches a real shell through Escape to Dos. Each run prints its seed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_terminal.h"
#include "e2e/run_seed.h"
#include "e2e/settings_files.h"

namespace beeplo::e2e {
namespace {

constexpr const char* title = "B E  -  E P  -  L O";

// The escape sequences a terminal sends, and some it never would.
const std::array<const char*, 22> sequences = {"\x1b[A",         "\x1b[B",
                                               "\x1bOC",         "\x1b[D",
                                               "\x1bOP",         "\x1b[15~",
                                               "\x1b[24~",       "\x1b[1;5A",
                                               "\x1b[<0;10;5M",  "\x1b[<0;10;5m",
                                               "\x1b[<2;80;25M", "\x1b[I",
                                               "\x1b[O",         "\x1b[57448;5u",
                                               "\x1b[27;1:3u",   "\x1b[?62;4c",
                                               "\x1b[6;16;8t",   "\x1bP1;2q#0!9~\x1b\\",
                                               "\x1b]0;x\x07",   "\x1b[",
                                               "\x1bO",          "\x1b[99999999999999999999;1H"};

// About `bytes` bytes of flood, drawn from `random`.
std::string flood(std::mt19937_64& random, std::size_t bytes) {
  std::string text;
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  while (text.size() < bytes) {
    switch (below(4)) {
      case 0:  // random bytes
        for (std::size_t i = below(64); i > 0; --i) {
          const auto byte = static_cast<char>(random() & 0xFF);
          // Not the terminal's own signal and flow control characters: in the
          // program's screen they are keys (tested as such elsewhere), but
          // once the flood itself has ended the program, the terminal is its
          // shell's again, where Ctrl-S would stop the program's last output
          // and Ctrl-Z the program.
          if (std::string_view("\x03\x11\x13\x1a\x1c").find(byte) == std::string_view::npos) {
            text += byte;
          }
        }
        break;
      case 1: {  // a paste of printable text
        std::string paste;
        for (std::size_t i = 10 + below(200); i > 0; --i) {
          paste += static_cast<char>(' ' + below(95));
        }
        text += below(2) == 0 ? paste : "\x1b[200~" + paste + "\x1b[201~";
        break;
      }
      default:  // escape sequences
        for (std::size_t i = 1 + below(8); i > 0; --i) text += sequences[below(sequences.size())];
        break;
    }
  }
  return text;
}

struct Screen {
  const char* name;
  const char* keys;  // from the main menu
};

class FloodOnTerminal : public ::testing::TestWithParam<Screen> {};

TEST_P(FloodOnTerminal, LeavesTheProgramRunningAndEndingInOrder) {
  const std::uint64_t seed = run_seed();
  std::mt19937_64 random(seed);
  ScratchDir dir;
  file_write(dir.path() / "BEEPLO.INI", valid_settings());
  PtyTerminal::Options options;
  options.argv = {BEEPLO_PATH, "--audio", "none"};
  options.directory = dir.path();
  options.environment = {{"SHELL", "/bin/false"}, {"BEEPLO_SEED", std::to_string(seed)}};
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  const std::string menu = t.screen_text();
  t.type(GetParam().keys);
  if (*GetParam().keys != '\0') {
    ASSERT_TRUE(t.wait_for([&] { return t.screen_text() != menu; })) << t.screen_text();
  }
  // In pieces, the program's output read between them, so that neither
  // side waits for the other; no more once the program has given the
  // terminal back (the flood confirmed its exit).
  const std::string bytes = flood(random, 6000);
  for (std::size_t at = 0; at < bytes.size() && t.alternate_screen() && !t.exited(); at += 128) {
    t.type(std::string_view(bytes).substr(at, 128));
    t.pump(Milliseconds(2));
  }
  if (!t.exited()) t.signal(SIGTERM);
  const std::optional<int> status = t.wait_exit();
  const std::string replay = "replay with BEEPLO_SEED=" + std::to_string(seed) + "; the screen:\n";
  ASSERT_TRUE(status.has_value()) << "hangs; " << replay << t.screen_text();
  // Ended by SIGTERM: not within ten seconds of the request to end.
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "; " << replay
                                  << t.screen_text();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << replay << t.screen_text();
  EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI").size(), 39u);
}

INSTANTIATE_TEST_SUITE_P(Screens, FloodOnTerminal,
                         ::testing::Values(Screen{"MainMenu", ""}, Screen{"CwTrainer", "c"},
                                           Screen{"ContestTrainer", "o"}, Screen{"QsoTrainer", "q"},
                                           Screen{"Telegraph", "w"}, Screen{"SpeedCorrection", "s"},
                                           Screen{"ProgramInfo", "p"}, Screen{"SetComport", "e"}),
                         [](const ::testing::TestParamInfo<Screen>& screen) {
                           return std::string(screen.param.name);
                         });

}  // namespace
}  // namespace beeplo::e2e
