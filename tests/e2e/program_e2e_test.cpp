// The built beeplo in a pseudo-terminal: start, exit and the settings file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "e2e/settings_files.h"
#include "testkit/morse_decoder.h"
#include "testkit/sound.h"

namespace beeplo::e2e {
namespace {

constexpr const char* title = "B E  -  E P  -  L O";
constexpr const char* calibration = "* * CALCULATING  CLOCK SPEED * *";
// The tests leave the system's sound alone.
constexpr const char* quiet = "--audio none";

// beeplo started from a shell that has written a line before it.
PtyTerminal::Options beeplo_in(const ScratchDir& dir) {
  PtyTerminal::Options options;
  options.argv = {"/bin/sh", "-c",
                  std::string("printf 'before\\n'; exec '") + BEEPLO_PATH + "' " + quiet};
  options.directory = dir.path();
  return options;
}

// Leaves through the main menu: Esc, and the confirmation where there is one.
std::optional<int> exit_through_menu(PtyTerminal& t) {
  t.type("\x1b");
  const bool confirm =
      t.wait_for([&] { return t.exited() || t.screen_text().find("(y/n)") != std::string::npos; });
  if (confirm && !t.exited()) t.type("y");
  return t.wait_exit();
}

// After the exit: the operator's screen is back with what was there, the
// two exit lines follow, the cursor is visible.
void expect_exit_screen(const PtyTerminal& t, const ScratchDir& dir) {
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.row_text(0), "before");
  EXPECT_EQ(t.row_text(1), "XJ9QZV");
  EXPECT_EQ(t.row_text(2), (std::filesystem::canonical(dir.path()) / "BEEPLO.INI").string());
  EXPECT_EQ(t.row_text(3), "");
}

TEST(Beeplo, FirstStartCalibratesAndWritesTheSettingsAtExit) {
  ScratchDir dir;
  PtyTerminal t(beeplo_in(dir));
  ASSERT_TRUE(t.wait_for_text(calibration)) << t.screen_text();
  EXPECT_TRUE(t.alternate_screen());
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  const std::optional<int> status = exit_through_menu(t);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expect_exit_screen(t, dir);
  const Bytes saved = file_bytes(dir.path() / "BEEPLO.INI");
  ASSERT_EQ(saved.size(), 39U);
  const unsigned loop_speed = saved[0] | (saved[1] << 8);
  EXPECT_GE(loop_speed, 40U);
  EXPECT_LE(loop_speed, 30000U);
}

TEST(Beeplo, AValidSettingsFileShowsNoCalibrationAndIsWrittenBackUnchanged) {
  ScratchDir dir;
  file_write(dir.path() / "BEEPLO.INI", valid_settings());
  PtyTerminal t(beeplo_in(dir));
  bool calibration_seen = false;
  ASSERT_TRUE(t.wait_for([&] {
    const std::string screen = t.screen_text();
    calibration_seen = calibration_seen || screen.find(calibration) != std::string::npos;
    return screen.find(title) != std::string::npos;
  })) << t.screen_text();
  EXPECT_FALSE(calibration_seen);
  const std::optional<int> status = exit_through_menu(t);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expect_exit_screen(t, dir);
  EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI"), valid_settings());
}

// Settings that cannot be saved (a folder in the file's place) are not named
// as saved: standard error says which file, why and what to do.
TEST(Beeplo, SettingsThatCannotBeSavedAreSaidSoOnStandardError) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "BEEPLO.INI");
  PtyTerminal t(beeplo_in(dir));
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  const std::optional<int> status = exit_through_menu(t);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 255);
  const std::string file = (std::filesystem::canonical(dir.path()) / "BEEPLO.INI").string();
  EXPECT_EQ(t.row_text(1), "XJ9QZV");
  EXPECT_EQ(t.screen_text().find("\n" + file + "\n"), std::string::npos)
      << "not named as if saved: " << t.screen_text();
  EXPECT_NE(t.output().find("beeplo: the settings were not saved to " + file +
                            ": Is a directory (make that a file that may be written"),
            std::string::npos)
      << t.screen_text();
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "BEEPLO.INI"));
}

TEST(Beeplo, KeysTypedBeforeTheStartAreTakenLikeAnyOther) {
  // Keys already waiting when the program starts reach its keyboard at its
  // first moment; z has no hot key, so the main menu ignores them.
  ScratchDir dir;
  file_write(dir.path() / "BEEPLO.INI", valid_settings());
  PtyTerminal::Options options;
  options.argv = {BEEPLO_PATH, "--audio", "none"};
  options.directory = dir.path();
  PtyTerminal t(options);
  t.type("zzzzzzzz");
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  const std::optional<int> status = exit_through_menu(t);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI"), valid_settings());
}

TEST(Beeplo, WithStandardOutputRedirectedTheScreenIsOnTheTerminalAndTheLinesInTheFile) {
  ScratchDir dir;
  file_write(dir.path() / "BEEPLO.INI", valid_settings());
  PtyTerminal::Options options;
  options.argv = {"/bin/sh", "-c",
                  std::string("exec '") + BEEPLO_PATH + "' " + quiet + " > out.txt"};
  options.directory = dir.path();
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  const std::optional<int> status = exit_through_menu(t);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(t.alternate_screen());
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.screen_text().find("XJ9QZV"), std::string::npos) << t.screen_text();
  const Bytes out = file_bytes(dir.path() / "out.txt");
  const std::string expected =
      "XJ9QZV\n" + (std::filesystem::canonical(dir.path()) / "BEEPLO.INI").string() + "\n";
  EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, RunsTheOrderlyShutdownAndSavesTheSettings) {
  ScratchDir dir;
  // One byte too many: the settings are read from the first 39, and the
  // file is written back with exactly 39 only by the orderly shutdown.
  Bytes long_file = valid_settings();
  long_file.push_back(0xAA);
  file_write(dir.path() / "BEEPLO.INI", long_file);
  PtyTerminal t(beeplo_in(dir));
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  t.signal(GetParam());
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expect_exit_screen(t, dir);
  EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI"), valid_settings());
}

// SIGINT and SIGQUIT from kill end it as SIGTERM does.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& test) {
                           return std::string("SIG") + sigabbrev_np(test.param);
                         });

TEST(Beeplo, CtrlCAndCtrlBackslashAreKeysOfTheProgram) {
  // The terminal's interrupt and quit characters: Ctrl-C is the C key (the
  // trainer's hot key), Ctrl-\ a key no menu item answers to.
  struct Case {
    const char* key;
    const char* shows;
  };
  for (const Case& c : {Case{"\x03", "C W  -  T R A I N E R"}, Case{"\x1c", nullptr}}) {
    SCOPED_TRACE(static_cast<int>(c.key[0]));
    ScratchDir dir;
    file_write(dir.path() / "BEEPLO.INI", valid_settings());
    PtyTerminal t(beeplo_in(dir));
    ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
    t.type(c.key);
    if (c.shows != nullptr) {
      ASSERT_TRUE(t.wait_for_text(c.shows)) << t.screen_text();
      t.type("x");  // back to the main menu
      ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
    }
    t.type("x");
    ASSERT_TRUE(t.wait_for_text("(y/n)")) << t.screen_text();
    ASSERT_FALSE(t.exited());
    t.type("y");
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

TEST(Beeplo, ASecondSigtermSoonAfterTheFirstIsIgnoredWhileTheProgramEnds) {
  // Whenever the second request comes, during the shutdown, after the save
  // or while the machine ends, the program ends as after the first.
  for (const auto gap : {0ms, 2ms, 4ms, 6ms, 8ms, 15ms}) {
    SCOPED_TRACE(gap.count());
    ScratchDir dir;
    file_write(dir.path() / "BEEPLO.INI", valid_settings());
    PtyTerminal t(beeplo_in(dir));
    ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
    t.signal(SIGTERM);
    t.pump(gap);  // the test's own pause between the two
    t.signal(SIGTERM);
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI"), valid_settings());
  }
}

TEST(Beeplo, AnUnusableTerminalTypeIsRefusedAndTheTerminalLeftAsItWas) {
  // In every build, the sanitized ones included: nothing of the failed
  // start is left behind to be reported at exit.
  struct Case {
    const char* environment;  // how beeplo is started
    const char* message;
  };
  const Case cases[] = {
      {"TERM=dumb", "the terminal type 'dumb' cannot move the cursor"},
      {"TERM=no-such-terminal", "unknown terminal type 'no-such-terminal'"},
      {"TERM=", "TERM is not set"},
      {"-u TERM", "TERM is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    ScratchDir dir;
    PtyTerminal::Options options;
    options.argv = {"/bin/sh", "-c",
                    std::string("stty -g > before; env ") + c.environment + " '" + BEEPLO_PATH +
                        "' " + quiet + " 2> message; echo $? > status; stty -g > after"};
    options.directory = dir.path();
    PtyTerminal t(options);
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status.has_value());
    const auto text = [&dir](const char* name) {
      const Bytes bytes = file_bytes(dir.path() / name);
      return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text("status"), "1\n");
    EXPECT_EQ(text("message"), std::string("beeplo: ") + c.message + "\n");
    EXPECT_FALSE(text("before").empty());
    EXPECT_EQ(text("after"), text("before")) << "terminal settings";
  }
}

// Runs beeplo without a terminal; its exit status and its output.
struct PlainRun {
  int status;
  std::string output;
};
PlainRun run_plain(const std::string& arguments, const std::filesystem::path& directory = {},
                   const std::string& environment = {}) {
  std::string command = environment + " '" + BEEPLO_PATH + "' " + arguments + " 2>&1";
  if (!directory.empty()) command = "cd '" + directory.string() + "' && " + command;
  FILE* pipe = popen(command.c_str(), "r");
  PlainRun run{-1, {}};
  if (pipe == nullptr) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(BeeploOptions, NoOutputOrDeviceMayBeTheSettingsFileOrTheFileOfAnother) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"--trace BEEPLO.INI", "--trace: BEEPLO.INI is the settings file, which it would destroy"},
      {"--audio wav:./BEEPLO.INI",
       "--audio: ./BEEPLO.INI is the settings file, which it would destroy"},
      {"--com1 fifo:BEEPLO.INI", "--com1: BEEPLO.INI is the settings file, which it would destroy"},
      {"--com2 fifo:TRAINERS.INI",
       "--com2: TRAINERS.INI is the trainers' settings file, which it would destroy"},
      {"--trace PRACTICE.LOG",
       "--trace: PRACTICE.LOG is the practice history, which it would destroy"},
      {"--trace out --audio wav:out", "--audio: out is already the file of --trace"},
  };
  for (const Case& c : cases) {
    for (const bool settings_exist : {true, false}) {
      SCOPED_TRACE(std::string(c.arguments) + (settings_exist ? ", settings there" : ""));
      ScratchDir dir;
      if (settings_exist) file_write(dir.path() / "BEEPLO.INI", valid_settings());
      const PlainRun run = run_plain(std::string("--audio none ") + c.arguments, dir.path());
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.output, std::string("beeplo: ") + c.message + "\n");
      if (settings_exist) {
        EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI"), valid_settings());
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "BEEPLO.INI"));
      }
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
    }
  }
}

TEST(BeeploOptions, ARefusedStartLeavesNoTraceOrWavFileBehind) {
  struct Case {
    const char* what;
    const char* command;  // in the folder, with the program's path after it
    int status;
  };
  const Case cases[] = {
      // (SIGXFSZ ignored from the start: a sanitizer's runtime writes a file
      // before the program runs.)
      {"a WAV file whose header cannot be written", "trap '' XFSZ; ulimit -f 0; exec", 2},
      {"a terminal that cannot be used", "exec env TERM=dumb", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string command = "cd '" + dir.path().string() + "' && " + c.command + " '" +
                                BEEPLO_PATH + "' --trace trace --audio wav:side.wav";
    PtyTerminal::Options options;
    options.argv = {"/bin/sh", "-c", command};
    options.directory = dir.path();
    PtyTerminal t(options);
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), c.status);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "trace"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "side.wav"));
  }
}

// The sound system set up with two null outputs of ALSA (PortAudio lists
// each as a device) for the program run in `dir`, the default one of them.
class SoundDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir.path() / "asound.conf")
        << "pcm.!default { type null }\npcm.beeplo_null { type null }\n";
    ::setenv("ALSA_CONFIG_PATH", (dir.path() / "asound.conf").c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("ALSA_CONFIG_PATH");
    ::unsetenv("JACK_NO_START_SERVER");
  }
  ScratchDir dir;
};

TEST_F(SoundDevicesTest, AreListedWithTheDefaultMarkedAndANamedOneMustBeThere) {
  const PlainRun list = run_plain("--list-devices", dir.path());
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.output.find("\n    0  beeplo_null (ALSA)\n"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("\n*   1  default (ALSA)\n"), std::string::npos) << list.output;
  for (const char* missing : {"device:speakers", "device:7"}) {
    const PlainRun run = run_plain(std::string("--audio ") + missing, dir.path());
    EXPECT_EQ(run.status, 2) << missing;
    EXPECT_NE(run.output.find("beeplo: --audio: no sound output device "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("beeplo --list-devices lists them"), std::string::npos) << run.output;
  }
}

TEST(BeeploOptions, HelpVersionAndAnythingElse) {
  for (const char* help_option : {"--help", "-h", "-h --", "--audio none -h"}) {
    const PlainRun help = run_plain(help_option);
    EXPECT_EQ(help.status, 0) << help_option;
    EXPECT_NE(help.output.find("-V, --version"), std::string::npos) << help.output;
  }
  for (const char* version_option : {"--version", "-V"}) {
    const PlainRun version = run_plain(version_option);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("beeplo ", 0), 0U) << version.output;
  }
  for (const char* wrong : {"--bogus", "settings.ini", "--help extra", "-- -h", "--hel"}) {
    const PlainRun run = run_plain(wrong);
    EXPECT_EQ(run.status, 2) << wrong;
    EXPECT_NE(run.output.find("Usage: beeplo"), std::string::npos) << run.output;
  }
}

// A limit that runs out at the start is named, with how to raise it, and
// has a status of its own (not that of an unusable terminal).
TEST(BeeploOptions, AStartThatRunsOutOfALimitSaysWhichAndHowToRaiseIt) {
  struct Case {
    const char* limit;
    const char* message;
  };
  const Case cases[] = {
      {"ulimit -n 6", "too many open files"},
      {"ulimit -s 100000000", "a thread cannot be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    ScratchDir dir;
    file_write(dir.path() / "BEEPLO.INI", valid_settings());
    const std::string command = std::string("(") + c.limit + " && exec '" + BEEPLO_PATH +
                                "' --audio none) 2> message; echo $? > status";
    PtyTerminal::Options options;
    options.argv = {"/bin/sh", "-c", command};
    options.directory = dir.path();
    PtyTerminal t(options);
    ASSERT_TRUE(t.wait_exit().has_value());
    const auto text = [&](const char* name) {
      const Bytes bytes = file_bytes(dir.path() / name);
      return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text("status"), "71\n") << text("message");
    EXPECT_NE(text("message").find(c.message), std::string::npos) << text("message");
    EXPECT_NE(text("message").find("ulimit -"), std::string::npos) << text("message");
    EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI"), valid_settings());
  }
}

TEST(BeeploOptions, ASeedThatIsNotAWholeNumberIsRefusedBeforeTheTerminalIsTaken) {
  for (const char* wrong : {"12x", "-1", "0x10", "18446744073709551616"}) {
    const PlainRun run = run_plain("--audio none", {}, std::string("BEEPLO_SEED=") + wrong);
    EXPECT_EQ(run.status, 2) << wrong;
    EXPECT_EQ(run.output,
              "beeplo: BEEPLO_SEED: not a seed (a whole number from 0 to 18446744073709551615)\n")
        << wrong;
  }
}

// --render: the text keyed as the send practice keys it (its folding and
// skipping, the speed saved in BEEPLO.INI or --wpm, the extra space),
// decoded back out of the file, from a file or from standard input; the
// settings file only read.
TEST(BeeploRender, WritesTheTextAsThePracticeKeysItFromAFileOrStandardInput) {
  ScratchDir dir;
  const Bytes settings = settings_with_speed(8, 53);  // 20 wpm
  file_write(dir.path() / "BEEPLO.INI", settings);
  const std::string text = "Cq cq de DL1ABC\r\n\r\n  test #1 {k}\n";
  std::ofstream(dir.path() / "practice.txt") << text;
  struct Case {
    std::string arguments;
    std::string output;
    double unit_ms;       // the sender's: factor x 380 loop steps of 1200/26/41/380 ms
    double tolerance_ms;  // Vorbis moves an edge a little
  };
  const Case cases[] = {
      {"--render practice.txt --output out.wav", "out.wav", 53 * 1200.0 / 26 / 41, 0.05},
      {"--render - --output out.ogg --wpm 35 --extra-space 2 < practice.txt", "out.ogg",
       31 * 1200.0 / 26 / 41, 0.5},
      {"--render - --output out.flac --pitch 600 < practice.txt", "out.flac", 53 * 1200.0 / 26 / 41,
       0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const PlainRun run = run_plain("--no-config " + c.arguments, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "") << "a short text says nothing";
    const testkit::Sound sound = testkit::read_wav(dir.path() / c.output);
    const auto tones = testkit::find_tones(sound);
    ASSERT_FALSE(tones.empty());
    const testkit::DecodedSignal decoded = testkit::decode_tone(sound, tones.front().frequency_hz);
    EXPECT_EQ(decoded.text, "CQ CQ DE DL1ABC TEST 1 K");
    EXPECT_NEAR(decoded.wpm, 1200 / c.unit_ms, 0.3);
    // The first dash (C) is three of the sender's units.
    ASSERT_GE(decoded.edges.size(), 2u);
    EXPECT_NEAR(static_cast<double>(decoded.edges[1].time - decoded.edges[0].time) / 1e6,
                3 * c.unit_ms, c.tolerance_ms);
  }
  EXPECT_EQ(file_bytes(dir.path() / "BEEPLO.INI"), settings) << "the settings file only read";
}

TEST(BeeploRender, RefusesWhatItCannotUseAndTellsHowFarALongTextHasCome) {
  ScratchDir dir;
  std::ofstream(dir.path() / "in.txt") << "test";
  std::ofstream(dir.path() / "in.wav") << "test";
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--render missing.txt --output o.wav", "beeplo: --render: cannot read missing.txt: "},
      {"--render in.txt --output o.mp4", "beeplo: --output: o.mp4: the file's name must end in"},
      {"--render in.txt --output BEEPLO.INI",
       "beeplo: --output: BEEPLO.INI is the settings file, which it would destroy"},
      {"--render in.wav --output ./in.wav",
       "beeplo: --output: ./in.wav is the text of --render, which it would destroy"},
      {"--render in.txt --output o.wav --wpm 21",
       "beeplo: --wpm: 21 is not a send speed; give one of 6, 8, 10,"},
      {"--render in.txt --output o.wav --extra-space 10",
       "beeplo: --extra-space: \"10\" is not a whole number from 0 to 9"},
      {"--output o.wav", "beeplo: --output goes with --render TEXT_FILE"},
      {"--render in.txt", "beeplo: --render needs --output FILE"},
  };
  for (const Case& c : cases) {
    const PlainRun run = run_plain("--no-config " + c.arguments, dir.path());
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << c.arguments << ": " << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "o.wav")) << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "BEEPLO.INI"));
  // A long text (mostly characters that are skipped, so it renders at
  // once) says how far it has come and what it wrote.
  std::ofstream(dir.path() / "long.txt") << std::string(30000, '#') << " paris paris";
  const PlainRun run = run_plain("--no-config --render long.txt --output long.wav", dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("beeplo: 0:0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" of sound written, 100 % of the text\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("beeplo: wrote long.wav: 12 characters keyed\n"), std::string::npos)
      << run.output;
}

// The settings file's path at exit, and a message naming a file, show the
// control bytes of a folder's name instead of sending them to the terminal.
TEST(Beeplo, ControlBytesOfAFoldersNameArePrintedAsText) {
  ScratchDir dir;
  const std::filesystem::path folder = dir.path() /
                                       "a\x1b]0;owned\x07"
                                       "b";
  std::filesystem::create_directory(folder);
  file_write(folder / "BEEPLO.INI", valid_settings());
  PtyTerminal::Options options;
  options.argv = {BEEPLO_PATH, "--audio", "none"};
  options.directory = folder;
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  const std::optional<int> status = exit_through_menu(t);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(t.output().find("\x1b]0;owned"), std::string::npos) << "the title was changed";
  EXPECT_NE(t.screen_text().find("a\\x1b]0;owned\\x07b/BEEPLO.INI"), std::string::npos)
      << t.screen_text();
  const PlainRun refused = run_plain("--trace 'x\x1b[2Jy/trace'", folder);
  EXPECT_EQ(refused.output.find('\x1b'), std::string::npos) << refused.output;
}

}  // namespace
}  // namespace beeplo::e2e
