// The key line, the sounder and the trace of the built program in a
// pseudo-terminal: fifo and mouse keys, a device that cannot be opened, the
// modem lines of the port menu, the sidetone in a WAV file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "platform/linux/sidetone.h"
#include "settings/settings.h"
#include "testkit/sound.h"
#include "testkit/tone_edges.h"

namespace beeplo::e2e {
namespace {

constexpr const char* title = "B E  -  E P  -  L O";
// The same window text stands for a key held down and for a port that does not answer, so the
// screen alone cannot tell the two apart. The tests that need the difference read it from the
// trace.
constexpr const char* keydown = "* * * KEYDOWN OR PORT ERROR * * *";

// A file that is missing or cannot be opened gives an empty vector, the same as an empty file.
// Callers therefore check the size before they index.
std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The trace's lines without their times (and without how long a modem
// control write took), those that contain `word`.
std::vector<std::string> events_with(const std::filesystem::path& trace, const std::string& word) {
  std::vector<std::string> events;
  for (const std::string& line : lines_of(trace)) {
    // Cuts up to and including the first space: "1234 cts com1 1" becomes "cts com1 1". In a line
    // without a space, find gives npos, npos + 1 wraps to 0 and the whole line is kept.
    std::string event = line.substr(line.find(' ') + 1);
    // How long a write took differs from run to run, so it has to go before events can be compared
    // as whole strings: "modem_control com1 1 took_ns 5000" is kept as "modem_control com1 1".
    if (const std::size_t took = event.find(" took_ns "); took != std::string::npos) {
      event.erase(took);
    }
    // A plain substring match on what is left after both cuts, so "com1" collects the
    // modem_control, port and cts lines of that port alike, in the order of the trace.
    if (event.find(word) != std::string::npos) events.push_back(event);
  }
  return events;
}

// Writes into the program's pipe and waits until the program has read it
// (on a thread of its own).
void fifo_write(const std::filesystem::path& fifo, const char* bytes) {
  // Without O_CREAT the fifo must exist already, and with O_NONBLOCK the open fails at once when
  // no reader holds the other end, where a blocking open would wait for ever. Success thus also
  // shows that the program has the fifo open.
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << fifo;
  ASSERT_EQ(::write(fd, bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
  // FIONREAD counts the bytes still in the pipe. Without this wait the next keyer check could be
  // made before the program has read the new key state. The writer is closed afterwards, and the
  // key is expected to stay as last written.
  EXPECT_TRUE(wait_until([fd] {
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
  })) << "the program reads its pipe";
  ::close(fd);
}

// The mode must come first, then the audio choice, then the extra options: "keyer --audio none
// --com1 fifo:...". The scratch directory is the working directory, so relative names such as
// "trace" or "side.wav" end up there and go with it.
PtyTerminal::Options probe(const ScratchDir& dir, const std::string& mode,
                           std::vector<std::string> options, const std::string& audio = "none") {
  PtyTerminal::Options o;
  o.argv = {KEY_LINE_PROBE_PATH, mode, "--audio", audio};
  o.argv.insert(o.argv.end(), options.begin(), options.end());
  o.directory = dir.path();
  return o;
}

// Runs one keyer check in the probe: what it showed.
bool keyer_check_shows_message(PtyTerminal& t, int round) {
  // The probe numbers its checks from 1, and `round` must keep step with it, one higher for each
  // check made on the same terminal. The checks here are EXPECT because gtest's ASSERT macros need
  // a function that returns void.
  EXPECT_TRUE(t.wait_for_text("READY " + std::to_string(round))) << t.screen_text();
  const std::string result = "KEYER " + std::to_string(round) + ": ";
  t.type("k");
  // Either outcome ends the wait: the message window, or "KEYER n: 0" for a key that is up. The
  // round's number in the text keeps the result of an earlier round from being taken for this one.
  EXPECT_TRUE(t.wait_for([&] {
    const std::string screen = t.screen_text();
    return screen.find(keydown) != std::string::npos ||
           screen.find(result + "0") != std::string::npos;
  })) << t.screen_text();
  // Reading the screen a second time is sound because the window stays until a key is typed. After
  // a timeout this is false, and the failure has been recorded by the EXPECT above.
  const bool shown = t.screen_text().find(keydown) != std::string::npos;
  if (shown) {
    t.type(" ");  // the message waits for a key
    EXPECT_TRUE(t.wait_for_text(result + "1")) << t.screen_text();
    EXPECT_EQ(t.screen_text().find(keydown), std::string::npos) << "the window is closed again";
  }
  return shown;
}

// Call it with no message window open, since that window would take the Esc as its key. Tests read
// the trace only after this, when the program has exited and written all its lines.
void end_probe(PtyTerminal& t) {
  t.type("\x1b");
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST(KeyLine, AFifoKeyHeldDownKeepsTheReceivingScreensClosed) {
  ScratchDir dir;
  const auto fifo = dir.path() / "key";
  PtyTerminal t(probe(dir, "keyer", {"--com1", "fifo:" + fifo.string(), "--trace", "trace"}));
  EXPECT_FALSE(keyer_check_shows_message(t, 1)) << "nothing written: the key is up";
  fifo_write(fifo, "1");
  EXPECT_TRUE(keyer_check_shows_message(t, 2));
  fifo_write(fifo, "0");
  EXPECT_FALSE(keyer_check_shows_message(t, 3));
  end_probe(t);
  // Three checks leave only two lines: the trace has changes of the line and not each reading, and
  // the key being up at the start is no change.
  EXPECT_EQ(events_with(dir.path() / "trace", "cts"),
            (std::vector<std::string>{"cts com1 1", "cts com1 0"}));
}

TEST(KeyLine, ASerialDeviceThatCannotBeOpenedSaysWhyAndReadsAsAPortError) {
  ScratchDir dir;
  const std::string device = (dir.path() / "missing" / "ttyUSB0").string();
  PtyTerminal t(probe(dir, "keyer", {"--com1", device, "--trace", "trace"}));
  EXPECT_TRUE(keyer_check_shows_message(t, 1));
  // Searches everything the program has written and not the screen, because the message comes out
  // before the program draws its own screen over it.
  EXPECT_NE(t.output().find("beeplo: --com1: " + device +
                            " is not there: is the adapter plugged in?; it reads as a port "
                            "that does not answer until it can be opened"),
            std::string::npos)
      << "said before the screen";
  end_probe(t);
  const auto events = events_with(dir.path() / "trace", "com1");
  // Later lines for com1 may follow, so only the first three are fixed. The ASSERT guards the
  // indexing below.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "modem_control com1 1");
  EXPECT_EQ(events[1], "port com1 absent");
  // A port that is absent reads as CTS on, the same as a key held down, which is why the keyer
  // check showed its message.
  EXPECT_EQ(events[2], "cts com1 1");
}

TEST(KeyLine, AnInputDeviceThatCannotBeOpenedSaysWhyReadsAsAPortErrorAndOpensWhenItComes) {
  ScratchDir dir;
  const auto device = dir.path() / "event";
  PtyTerminal t(probe(dir, "keyer", {"--com1", "input:" + device.string()}));
  EXPECT_TRUE(keyer_check_shows_message(t, 1));
  EXPECT_NE(t.output().find("beeplo: --com1: " + device.string() +
                            " is not there: is the adapter plugged in?; it reads as a port "
                            "that does not answer until it can be opened"),
            std::string::npos)
      << "said before the screen";
  // A fifo takes the place of the event device. Nothing is ever written to it, so once it is open
  // the key reads as up.
  ASSERT_EQ(::mkfifo(device.c_str(), 0600), 0);  // plugged in
  // It is tried again four times a second: the keyer check is made again
  // until it finds the key there (up).
  const auto limit = std::chrono::steady_clock::now() + wait_limit_scaled();
  // Round 1 was used above. Each pass uses up one round of the probe, so the number grows with
  // each check; if the time limit ends the loop, `shown` is still true and the EXPECT after it
  // fails.
  int round = 2;
  bool shown = true;
  while (shown && std::chrono::steady_clock::now() < limit) {
    shown = keyer_check_shows_message(t, round);
    ++round;
  }
  EXPECT_FALSE(shown) << "opened once it is there";
  end_probe(t);
}

// A key of the keyboard protocol: pressed, then released.
const char* const right_ctrl_down = "\x1b[57448;5u";
// The last number is the kind of event: 3 is a release, and the 2 typed further down an
// auto-repeat. The modifier field falls from 5 to 1 because Ctrl itself is no longer held.
const char* const right_ctrl_up = "\x1b[57448;1:3u";

TEST(KeyLine, TheKeyboardKeysWithRightCtrlWhichNeverReachesTheKeyboard) {
  ScratchDir dir;
  PtyTerminal::Options options = probe(dir, "keyer", {"--com1", "keyboard", "--trace", "trace"});
  options.keyboard_protocol = true;
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text("READY 1")) << t.screen_text();
  // 31 is 1 + 2 + 4 + 8 + 16, all the protocol's flags. The 2 is the one that brings releases,
  // without which a key once down would never come up. READY is awaited first so that the request
  // has been made by now.
  EXPECT_EQ(t.keyboard_stack(), std::vector<int>{31}) << "asked for while it is in use";
  t.type(right_ctrl_down);
  t.type("\x1b[57448;5:2u");  // its auto-repeat
  EXPECT_TRUE(keyer_check_shows_message(t, 1)) << "the key is down, and typed no key";
  t.type(right_ctrl_up);
  EXPECT_FALSE(keyer_check_shows_message(t, 2));
  // end_probe does not serve here: it types a bare Esc byte, while a terminal in this mode sends
  // Esc as a press and a release sequence.
  t.type("\x1b[27u\x1b[27;1:3u");  // Esc ends the probe
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(t.keyboard_stack().empty()) << "the terminal's mode given back";
  EXPECT_NE(t.output().rfind("\x1b[?1004l"), std::string::npos) << "and its focus reports";
  // Press, auto-repeat and release give two lines: the repeat does not change the key line.
  EXPECT_EQ(events_with(dir.path() / "trace", "cts"),
            (std::vector<std::string>{"cts com1 1", "cts com1 0"}));
}

TEST(KeyLine, TheKeyboardIsGivenBackWhenASignalEndsTheProgram) {
  ScratchDir dir;
  PtyTerminal::Options options = probe(dir, "keyer", {"--com1", "keyboard:leftbrace"});
  options.keyboard_protocol = true;
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text("READY 1")) << t.screen_text();
  EXPECT_EQ(t.keyboard_stack(), std::vector<int>{31});
  t.signal(SIGUSR1);
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  // The program must still die of the signal itself, so that its parent sees the true cause, and
  // yet give the terminal back before it does.
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGUSR1) << *status;
  EXPECT_TRUE(t.keyboard_stack().empty()) << "the rescue gives the mode back";
  EXPECT_FALSE(t.alternate_screen());
}

TEST(KeyLine, TheKeyboardInATerminalWithoutKeyReleasesIsRefusedWithStatusTwo) {
  struct Case {
    bool answers;
    int flags;  // that the terminal has
    std::string message;
  };
  // In the second case 1 | 4 | 16 is 21, the number in the message; the missing 2 is the flag for
  // key releases. In the first case the terminal stays silent, so its flags play no part.
  const Case cases[] = {
      // libvterm answers the device attributes, never the keyboard protocol.
      {false, 0,
       "beeplo: --com2: keyboard: the terminal did not answer the query of the keyboard "
       "protocol, so it reports no key releases; use a terminal that reports them"},
      {true, 1 | 4 | 16,
       "beeplo: --com2: keyboard: the terminal speaks the keyboard protocol (flags 21) but "
       "reports no key releases; use a terminal that reports them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir;
    PtyTerminal::Options options = probe(dir, "keyer", {"--com2", "keyboard", "--trace", "trace"});
    options.keyboard_protocol = c.answers;
    options.keyboard_protocol_flags = c.flags;
    PtyTerminal t(options);
    // No key is typed: the program has to end by itself, before any screen is drawn.
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    EXPECT_NE(t.output().find(c.message), std::string::npos) << t.output();
    EXPECT_TRUE(t.keyboard_stack().empty()) << "what was asked for is given back";
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "trace")) << "a refused start leaves none";
  }
}

TEST(KeyLine, TheLeftMouseButtonIsTheKeyByDefault) {
  ScratchDir dir;
  PtyTerminal t(probe(dir, "keyer", {}));
  ASSERT_TRUE(t.wait_for_text("READY 1")) << t.screen_text();
  EXPECT_NE(t.output().find("\x1b[?1000h"), std::string::npos) << "mouse reports asked for";
  // Both reports name button 0 at column 40, row 12; only the last letter differs, M for the press
  // and m for the release.
  t.type("\x1b[<0;40;12M");  // press
  EXPECT_TRUE(keyer_check_shows_message(t, 1));
  t.type("\x1b[<0;40;12m");  // release
  EXPECT_FALSE(keyer_check_shows_message(t, 2));
  end_probe(t);
  EXPECT_NE(t.output().rfind("\x1b[?1000l"), std::string::npos) << "and given up at the end";
}

// The settings file of a program that has run before: defaults, COM1.
void settings_file_write(const ScratchDir& dir) {
  SettingsRecord record = settings_default_values;
  record.loop_speed = 380;
  // The test below depends on this port: Program Info must show COM 1, and the first DTR change in
  // the trace must be on com1.
  record.com_port = 1;
  const auto image = settings_image(record);
  std::ofstream out(dir.path() / settings_file_name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
}

TEST(KeyLine, ProgramInfoAndThePortMenuMoveDtrAsTheTraceShows) {
  ScratchDir dir;
  settings_file_write(dir);
  PtyTerminal::Options options;
  options.argv = {BEEPLO_PATH, "--audio",   "none",    "--com1", "fifo:key1",
                  "--com2",    "fifo:key2", "--trace", "trace"};
  options.directory = dir.path();
  PtyTerminal t(options);
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  t.type("p");
  ASSERT_TRUE(t.wait_for_text("DTR  =  Program Ready")) << t.screen_text();
  EXPECT_NE(t.screen_text().find("Port =  COM 1"), std::string::npos) << t.screen_text();
  t.type(" ");
  ASSERT_TRUE(t.wait_for_text(title)) << t.screen_text();
  t.type("e");
  ASSERT_TRUE(t.wait_for_text("Com 2")) << t.screen_text();
  t.type("2");
  // The menu must be gone before the keys of the exit are typed, or the menu would take them.
  ASSERT_TRUE(t.wait_for([&] { return t.screen_text().find("Com 2") == std::string::npos; }));
  // A failed ASSERT inside the helper returns only from the helper; this wrapper ends the test as
  // well, so that the trace of a program still running is not compared.
  ASSERT_NO_FATAL_FAILURE(exit_from_main_menu(t));
  // DTR up at start on COM1, down while the port menu is open, up on the
  // port chosen (COM2), down at the exit.
  EXPECT_EQ(events_with(dir.path() / "trace", "modem_control"),
            (std::vector<std::string>{"modem_control com1 1", "modem_control com1 0",
                                      "modem_control com2 1", "modem_control com2 0"}));
  const auto lines = lines_of(dir.path() / "trace");
  ASSERT_FALSE(lines.empty());
  // Looks at the front line itself, because events_with would not show that the audio line comes
  // first. The substring starts at the space, hence the leading blank in the expected text.
  EXPECT_EQ(lines.front().substr(lines.front().find(' ')), " audio none");
  EXPECT_FALSE(events_with(dir.path() / "trace", "display_mode").empty());
}

// Runs beeplo without a terminal; its exit status and what it wrote.
std::pair<int, std::string> run_plain(const ScratchDir& dir, const std::string& arguments) {
  // The paths are quoted for the shell, the arguments are not, so that "--com1 COM1" is split into
  // two words. Standard error joins the output because the refusals are written there.
  const std::string command = "cd '" + dir.path().string() + "' && '" + BEEPLO_PATH + "' " +
                              arguments + " 2>&1 < /dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose waits for the command to end. Death by a signal gives -1, as does a failed popen, so
  // neither can pass for the expected status 2.
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(KeyLine, DevicesThatCannotBeUsedAreRefusedWithStatusTwo) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--com1 COM1", "beeplo: --com1: \"COM1\" is not a key line device"},
      {"--com2 fifo:folder", "beeplo: --com2: folder is not a named pipe"},
      {"--audio wav:missing/side.wav", "beeplo: --audio: cannot write missing/side.wav"},
      {"--audio none --trace missing/trace", "beeplo: --trace: cannot write missing/trace"},
      {"--audio", "beeplo: option '--audio' needs a value"},
  };
  for (const Case& c : cases) {
    const auto [status, output] = run_plain(dir, c.arguments);
    EXPECT_EQ(status, 2) << c.arguments;
    // rfind from position 0 can match only at the very start, so the message must be the first
    // thing written; more text may follow it.
    EXPECT_EQ(output.rfind(c.message, 0), 0U) << c.arguments << ": " << output;
  }
}

// Parses "<us> tone_on|tone_off" lines into edge times in ms.
std::vector<double> trace_tone_edges(const std::filesystem::path& trace) {
  std::vector<double> edges;
  for (const std::string& line : lines_of(trace)) {
    std::istringstream words(line);
    // A line that does not start with a number makes the stream fail and leaves `event` empty, so
    // it is passed over. "1234567 tone_on" gives 1234.567 ms.
    long long microseconds = 0;
    std::string event;
    words >> microseconds >> event;
    if (event == "tone_on" || event == "tone_off")
      edges.push_back(static_cast<double>(microseconds) / 1000.0);
  }
  return edges;
}

TEST(KeyLine, TheSidetoneOfSentCharactersIsInTheWavFileAtTheTracedTimes) {
  ScratchDir dir;
  PtyTerminal::Options options = probe(dir, "send", {"--trace", "trace"}, "wav:side.wav");
  options.environment = {{"BEEPLO_SEND_TEXT", "PARIS"}, {"BEEPLO_SEND_FACTOR", "8"}};
  PtyTerminal t(options);
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

  const auto trace = dir.path() / "trace";
  EXPECT_EQ(events_with(trace, "tone_divisor"), std::vector<std::string>{"tone_divisor 1331"});
  // P A R I S: 4 + 2 + 3 + 2 + 3 elements, each with RTS along with the tone.
  const std::vector<double> traced = trace_tone_edges(trace);
  // 14 elements give 28 edges, and the tone off that comes first makes 29. That one has no
  // counterpart in the sound, so the comparison below starts at traced[1].
  ASSERT_EQ(traced.size(), 2u * 14u + 1u) << "and the tone off of tone_set";
  const auto rts = events_with(trace, "modem_control com1");
  // 3 is DTR (1) and RTS (2) together: DTR stays up while RTS follows the elements.
  EXPECT_EQ(std::count(rts.begin(), rts.end(), "modem_control com1 3"), 14);

  const auto sound = testkit::sound_file_read(dir.path() / "side.wav");
  ASSERT_TRUE(sound);
  const double frequency = platform::tone_frequency_hz(1331);
  const auto edges =
      testkit::tone_edges(sound->samples, 48000, frequency, platform::sidetone_amplitude);
  // Must stop the test on a wrong count: the loop reads traced[i + 1], and 28 edges reach exactly
  // its last index, 28.
  ASSERT_EQ(edges.size(), 28u);
  // The tone rises and falls over a ramp. An edge is found about halfway along it, while the trace
  // has the time at which it began, so half a ramp in samples, less one, is taken off.
  const double half_ramp = 48000 * platform::sidetone_edge_seconds / 2 - 1;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // 48 samples make a millisecond at 48000 Hz. Rounding to a whole sample can cost half of one,
    // about 0.0104 ms, and the trace's whole microseconds up to 0.001 ms more; the tolerance of
    // 0.012 ms just covers both.
    const double heard_ms = (edges[i].sample - half_ramp) / 48.0;
    // The trace has whole microseconds; the sound whole samples.
    EXPECT_NEAR(heard_ms, traced[i + 1], 0.012) << i;
    EXPECT_EQ(edges[i].rising, i % 2 == 0) << i;
  }
}

TEST(KeyLine, WriteErrorsOfTheTraceAndTheWavFileAreReportedAtTheEndNamingTheFile) {
  // Files may not grow past 512 bytes: the trace of PARIS and its sound do.
  ScratchDir dir;
  PtyTerminal::Options options;
  // The shell is there to set the limit, and exec then replaces it with the probe, so the status
  // awaited below is the probe's own. Standard error goes to a file to be compared line by line,
  // apart from the terminal's output.
  options.argv = {"/bin/sh", "-c",
                  std::string("ulimit -f 1; exec '") + KEY_LINE_PROBE_PATH +
                      "' send --audio wav:side.wav --trace trace 2> errors"};
  options.directory = dir.path();
  options.environment = {{"BEEPLO_SEND_TEXT", "PARIS"}, {"BEEPLO_SEND_FACTOR", "8"}};
  PtyTerminal t(options);
  const std::optional<int> status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  // Writing past the limit raises SIGXFSZ, which by default kills the process. A normal exit shows
  // that the program outlives it and sees the failed write as an error.
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0) << "the program's own status";
  EXPECT_EQ(lines_of(dir.path() / "errors"),
            (std::vector<std::string>{
                "beeplo: cannot write the WAV file side.wav: File too large",
                "beeplo: cannot write the trace trace: File too large",
            }));
}

}  // namespace
}  // namespace beeplo::e2e
