// The receive practice of the built program in a pseudo-terminal, keyed in
// real time through a named pipe, the mouse button, an input device (a pipe
// of input event records) and the terminal's keyboard (with key releases),
// and with a paddle's levers through the keyer (the pipe, an input device's
// two keys, the mouse's two buttons, two keys of the keyboard):
// the decoded text on the screen, F1, Escape, a key line held down, and the
// sidetone following the key in the trace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "e2e/real_time_keying.h"
#include "e2e/settings_files.h"
#include "testkit/key_timeline.h"
#include "testkit/real_time.h"

namespace beeplo::e2e {
namespace {

constexpr const char* main_title = "B E  -  E P  -  L O";
constexpr const char* trainer_title = "C W  -  T R A I N E R";
constexpr const char* header = " Escape = Back Menu";
constexpr const char* keydown = "* * * KEYDOWN OR PORT ERROR * * *";

// Keys a text at 20 wpm in real time, each edge handed to `set`.
void key_text_in_real_time(const std::string& text, const std::function<void(bool)>& set) {
  testkit::Keying keying;
  keying.wpm = 20;
  key_in_real_time(testkit::key_text(text, keying), set);
}

class Fifo {
 public:
  explicit Fifo(const std::filesystem::path& path) {
    // The program made the pipe and holds it open for reading.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  }
  ~Fifo() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  void key(bool down) { write(down ? '1' : '0'); }
  void write(char byte) {
    EXPECT_EQ(::write(fd_, &byte, 1), 1)
        << "the program no longer reads the pipe: " << std::strerror(errno);
  }
  // Whether the program has read everything written (it reads the pipe on
  // a thread of its own), within the wait limit.
  bool taken() const {
    return wait_until([this] {
      int unread = 0;
      return ::ioctl(fd_, FIONREAD, &unread) == 0 && unread == 0;
    });
  }

 private:
  int fd_ = -1;
};

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// beeplo with valid settings (loop_speed 380: a key sample is 2.42 ms), in
// the trainer menu.
class ReceivePracticeOnTerminal : public ::testing::Test {
 protected:
  // A key as the terminal types it.
  void type_key(char key) {
    if (!keyboard_protocol_) {
      t().type(std::string(1, key));
      return;
    }
    const std::string code = std::to_string(static_cast<int>(key));
    const std::string text = key == '\x1b' ? "" : ";" + code;
    t().type("\x1b[" + code + ";1:1" + text + "u\x1b[" + code + ";1:3u");
  }
  // With `keyboard_protocol`, the terminal speaks the keyboard protocol and
  // every key is typed in it, pressed and released.
  void start(std::vector<std::string> options, bool keyboard_protocol = false) {
    keyboard_protocol_ = keyboard_protocol;
    file_write(dir_.path() / "BEEPLO.INI", valid_settings(380));
    PtyTerminal::Options o;
    o.argv = {BEEPLO_PATH, "--audio", "none", "--trace", "trace"};
    o.argv.insert(o.argv.end(), options.begin(), options.end());
    o.directory = dir_.path();
    o.keyboard_protocol = keyboard_protocol;
    t_.emplace(o);
    ASSERT_TRUE(t().wait_for_text(main_title)) << t().screen_text();
    type_key('c');
    ASSERT_TRUE(t().wait_for_text(trainer_title)) << t().screen_text();
  }
  void open_practice() {
    type_key('r');
    ASSERT_TRUE(t().wait_for([&] { return t().row_text(0).rfind(header, 0) == 0; }))
        << t().screen_text();
  }
  // The pane's first row: the words, each followed by a blank, then the
  // cursor mark.
  bool pane_shows(const std::string& words) {
    const std::string row = (words.empty() ? "" : words + " ") + "\u2584";
    return t().wait_for([&] { return t().row_text(2) == row; });
  }
  void leave() {
    type_key('\x1b');
    ASSERT_TRUE(t().wait_for_text(trainer_title)) << t().screen_text();
    type_key('x');
    exit_from_main_menu(t(), [this](char key) { type_key(key); });
  }
  PtyTerminal& t() { return *t_; }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
  bool keyboard_protocol_ = false;
};

TEST_F(ReceivePracticeOnTerminal, KeyedThroughAFifoItDecodesF1ClearsAndEscapeLeaves) {
  start({"--com1", "fifo:key"});
  open_practice();
  Fifo fifo(dir_.path() / "key");
  ASSERT_TRUE(fifo.open());
  key_text_in_real_time("TEST", [&](bool down) { fifo.key(down); });
  EXPECT_TRUE(pane_shows("test")) << t().screen_text();
  t().type("\x1bOP");  // F1
  EXPECT_TRUE(pane_shows("")) << t().screen_text();
  EXPECT_EQ(t().row_text(0).rfind(header, 0), 0u) << "the header stays";
  key_text_in_real_time("73", [&](bool down) { fifo.key(down); });
  EXPECT_TRUE(pane_shows("73")) << t().screen_text();
  leave();

  // The trace: every change of the key seen by a key sample; the machine's
  // tone switch on that edge, stamped before the sample saw it, and the
  // receiver's own switch that
  // confirms it after the sample, before the next change.
  struct Edge {
    long long us;
    bool on;
  };
  std::vector<Edge> key_changes;
  std::vector<Edge> by_edge;
  std::vector<Edge> by_program;
  bool program_tone = false;
  for (const std::string& line : lines_of(dir_.path() / "trace")) {
    std::istringstream words(line);
    long long us = 0;
    std::string event;
    std::string port;
    int value = 0;
    words >> us >> event;
    if (event == "cts" && (words >> port >> value) && port == "com1") {
      key_changes.push_back({us, value == 1});
    } else if (event == "tone_on" || event == "tone_off") {
      const bool on = event == "tone_on";
      std::string cause;
      if (words >> cause >> port) {
        EXPECT_EQ(cause + " " + port, "key com1") << line;
        by_edge.push_back({us, on});
      } else if (on != program_tone) {  // each tone_set leaves a tone_off of its own
        program_tone = on;
        by_program.push_back({us, on});
      }
    }
  }
  // T E S T: 1 + 1 + 3 + 1 elements; 7 3: 5 + 5.
  ASSERT_EQ(key_changes.size(), 2u * 16u);
  ASSERT_EQ(by_edge.size(), key_changes.size());
  ASSERT_EQ(by_program.size(), key_changes.size());
  for (std::size_t i = 0; i < key_changes.size(); ++i) {
    EXPECT_EQ(by_edge[i].on, key_changes[i].on) << i;
    EXPECT_LE(by_edge[i].us, key_changes[i].us) << i;
    EXPECT_EQ(by_program[i].on, key_changes[i].on) << i;
    EXPECT_GE(by_program[i].us, key_changes[i].us) << i;
    if (i + 1 < key_changes.size()) {
      EXPECT_LE(by_program[i].us, key_changes[i + 1].us) << i;
    }
  }
}

TEST_F(ReceivePracticeOnTerminal, KeyedWithTheMouseButtonItDecodes) {
  start({});  // the mouse is the key by default
  open_practice();
  key_text_in_real_time("CQ",
                        [&](bool down) { t().type(down ? "\x1b[<0;40;12M" : "\x1b[<0;40;12m"); });
  EXPECT_TRUE(pane_shows("cq")) << t().screen_text();
  leave();
}

TEST_F(ReceivePracticeOnTerminal, KeyedThroughAnInputDeviceItDecodes) {
  // The device file: a pipe carrying the records an adapter's event device
  // gives, with the auto-repeat and the other keys a real one sends.
  const auto device = dir_.path() / "event";
  ASSERT_EQ(::mkfifo(device.c_str(), 0600), 0);
  start({"--com1", "input:event:rightbrace"});
  open_practice();
  const int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  const auto send = [fd](std::initializer_list<std::pair<std::uint16_t, std::int32_t>> keys) {
    std::vector<input_event> events;
    for (const auto& [code, value] : keys) {
      events.push_back({{}, EV_MSC, MSC_SCAN, 0x70030});
      events.push_back({{}, EV_KEY, code, value});
      events.push_back({{}, EV_SYN, SYN_REPORT, 0});
    }
    const auto size = static_cast<ssize_t>(events.size() * sizeof(input_event));
    EXPECT_EQ(::write(fd, events.data(), static_cast<std::size_t>(size)), size);
  };
  key_text_in_real_time("TEST", [&](bool down) {
    if (down) {
      send({{KEY_RIGHTBRACE, 1}, {KEY_LEFTBRACE, 1}, {KEY_RIGHTBRACE, 2}});
    } else {
      send({{KEY_LEFTBRACE, 0}, {KEY_RIGHTBRACE, 0}});
    }
  });
  EXPECT_TRUE(pane_shows("test")) << t().screen_text();
  ::close(fd);
  leave();
}

TEST_F(ReceivePracticeOnTerminal, KeyedWithRightCtrlInATerminalWithKeyReleasesItDecodes) {
  start({"--com1", "keyboard"}, true);
  EXPECT_EQ(t().keyboard_stack(), std::vector<int>{31});
  open_practice();
  key_text_in_real_time("TEST", [&](bool down) {
    // A press with Ctrl among the modifiers, its auto-repeat, its release.
    t().type(down ? "\x1b[57448;5u\x1b[57448;5:2u" : "\x1b[57448;1:3u");
  });
  EXPECT_TRUE(pane_shows("test")) << t().screen_text();
  t().type("\x1b[1;1:1P\x1b[1;1:3P");  // F1
  EXPECT_TRUE(pane_shows("")) << t().screen_text();
  leave();
  EXPECT_TRUE(t().keyboard_stack().empty()) << "the terminal's mode given back";
}

TEST_F(ReceivePracticeOnTerminal, AFifoHeldDownShowsTheKeydownMessageInsteadOfTheScreen) {
  start({"--com1", "fifo:key"});
  {
    Fifo fifo(dir_.path() / "key");
    ASSERT_TRUE(fifo.open());
    fifo.key(true);
    ASSERT_TRUE(fifo.taken()) << "before the screen is asked for";
  }
  // The key line drain takes the byte on a thread of its own: on a busy
  // machine it may come to it only after the keyer check of an "r" typed at
  // once, which then finds the key still up.
  t().pump(300ms);
  t().type("r");
  ASSERT_TRUE(t().wait_for_text(keydown)) << t().screen_text();
  EXPECT_EQ(t().screen_text().find(header), std::string::npos);
  t().type(" ");
  ASSERT_TRUE(t().wait_for_text(trainer_title)) << t().screen_text();
  {
    Fifo fifo(dir_.path() / "key");
    fifo.key(false);
    ASSERT_TRUE(fifo.taken());
  }
  open_practice();
  leave();
}

// The named pipe stands for a serial adapter unplugged while the operator
// keys and plugged in again: removed with the key down, the port reads as
// absent (the trace says so), the screen goes on with the key up and
// Escape leaves it; made again, the pipe is taken up and keys as before.
TEST_F(ReceivePracticeOnTerminal, AFifoRemovedWhileKeyedReadsAbsentAndAFifoMadeAgainKeys) {
  start({"--com1", "fifo:key"});
  open_practice();
  const auto path = dir_.path() / "key";
  const auto trace_says = [&](const std::string& text) {
    return t().wait_for([&] {
      for (const std::string& line : lines_of(dir_.path() / "trace")) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    });
  };
  {
    Fifo fifo(path);
    ASSERT_TRUE(fifo.open());
    fifo.key(true);  // unplugged in the middle of an element
    ASSERT_TRUE(fifo.taken());
    EXPECT_TRUE(trace_says("cts com1 1"));
  }
  std::filesystem::remove(path);
  EXPECT_TRUE(trace_says("port com1 absent"));
  type_key('\x1b');
  ASSERT_TRUE(t().wait_for_text(trainer_title)) << t().screen_text();

  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // A writer can open the pipe once the program has it open for reading.
  std::optional<Fifo> fifo;
  ASSERT_TRUE(t().wait_for([&] { return fifo.emplace(path).open(); }))
      << "the pipe made again is taken up";
  open_practice();
  EXPECT_TRUE(trace_says("port com1 present"));
  // The element cut by the unplugging set the unit to however long it
  // lasted: a V first brings the automatic speed back to the keying.
  key_text_in_real_time("V EE", [&](bool down) { fifo->key(down); });
  EXPECT_TRUE(pane_shows("v ee")) << t().screen_text();
  leave();
}

// ---- Paddles: the levers played in real time, the keyer in the program.

// A paddle's levers from a time on, in units of the keyer's speed (bit 0
// the dit lever, bit 1 the dah lever).
struct LeverStep {
  double at;
  int levers;
};

// "CQ" by squeezes in iambic B: C from a dah with the dit squeezed in
// during it, let go in the second dah (B adds the last dit); Q from a dah
// held, the dit squeezed in during the second dah, let go in the dit (B
// adds the dah it held). Each release falls a unit or so inside its
// window, so a late write still keys the same.
std::vector<LeverStep> cq_squeezed() {
  // C: dah 0-3, dit 4-5, dah 6-9, dit 10-11; Q from 14: dah, dah, dit, dah.
  return {{0, 2}, {1, 3}, {7.5, 0}, {14, 2}, {19.5, 3}, {22.8, 0}};
}

void play_levers(const std::vector<LeverStep>& steps, int wpm,
                 const std::function<void(int)>& set) {
  const KeyingOnTime on_time;
  const std::int64_t unit = 1'200'000'000 / wpm;
  const std::int64_t start = testkit::monotonic_ns();
  for (const LeverStep& s : steps) {
    testkit::sleep_until_ns(start + static_cast<std::int64_t>(s.at * static_cast<double>(unit)));
    set(s.levers);
  }
}

TEST_F(ReceivePracticeOnTerminal, KeyedWithAPaddleThroughAFifoItDecodesAndTracesLeversAndKeyer) {
  start({"--com1", "fifo:paddle", "--keyer", "b", "--keyer-speed", "20"});
  open_practice();
  Fifo fifo(dir_.path() / "paddle");
  ASSERT_TRUE(fifo.open());
  play_levers(cq_squeezed(), 20, [&](int levers) { fifo.write(static_cast<char>('0' + levers)); });
  EXPECT_TRUE(pane_shows("cq")) << t().screen_text();
  leave();

  // The trace: the levers as written, the keyer's eight elements,
  // and the key line the program read changing as often as the keyer's
  // output did.
  std::vector<int> levers;
  std::vector<int> keyer;
  int cts_changes = 0;
  for (const std::string& line : lines_of(dir_.path() / "trace")) {
    std::istringstream words(line);
    long long us = 0;
    std::string event;
    std::string port;
    int value = 0;
    if (!(words >> us >> event >> port >> value) || port != "com1") continue;
    if (event == "levers") levers.push_back(value);
    if (event == "keyer") keyer.push_back(value);
    if (event == "cts") ++cts_changes;
  }
  std::vector<int> written;
  for (const LeverStep& s : cq_squeezed()) written.push_back(s.levers);
  EXPECT_EQ(levers, written);
  ASSERT_EQ(keyer.size(), 2u * 8u);
  for (std::size_t i = 0; i < keyer.size(); ++i) EXPECT_EQ(keyer[i], i % 2 == 0 ? 1 : 0) << i;
  EXPECT_EQ(cts_changes, static_cast<int>(keyer.size()));
}

TEST_F(ReceivePracticeOnTerminal, KeyedWithAPaddleOnAnInputDevicesTwoKeysItDecodes) {
  // The device: a pipe of the records a dual-lever adapter gives, left
  // Ctrl for the dit lever and right Ctrl for the dah lever; naming two
  // keys makes it a paddle, in iambic B.
  const auto device = dir_.path() / "event";
  ASSERT_EQ(::mkfifo(device.c_str(), 0600), 0);
  start({"--com1", "input:event:leftctrl,rightctrl", "--keyer-speed", "20"});
  open_practice();
  const int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int held = 0;
  play_levers(cq_squeezed(), 20, [&](int levers) {
    std::vector<input_event> events;
    for (const auto& [bit, code] : {std::pair{1, KEY_LEFTCTRL}, {2, KEY_RIGHTCTRL}}) {
      if ((levers & bit) != (held & bit)) {
        events.push_back({{}, EV_MSC, MSC_SCAN, 0x700e0});
        events.push_back(
            {{}, EV_KEY, static_cast<std::uint16_t>(code), (levers & bit) != 0 ? 1 : 0});
      }
    }
    events.push_back({{}, EV_SYN, SYN_REPORT, 0});
    held = levers;
    const auto size = static_cast<ssize_t>(events.size() * sizeof(input_event));
    EXPECT_EQ(::write(fd, events.data(), static_cast<std::size_t>(size)), size);
  });
  EXPECT_TRUE(pane_shows("cq")) << t().screen_text();
  ::close(fd);
  leave();
}

TEST_F(ReceivePracticeOnTerminal, KeyedWithAPaddleOnTheMouseButtonsItDecodes) {
  // The mouse: left dit, right dah; the keyer at the send speed, 26 wpm in
  // these settings (its unit factor 41).
  start({"--keyer", "b"});
  open_practice();
  int held = 0;
  play_levers(cq_squeezed(), 26, [&](int levers) {
    std::string reports;
    for (const auto& [bit, button] : {std::pair{1, "0"}, {2, "2"}}) {
      if ((levers & bit) != (held & bit)) {
        reports += std::string("\x1b[<") + button + ";40;12" + ((levers & bit) != 0 ? "M" : "m");
      }
    }
    held = levers;
    t().type(reports);
  });
  EXPECT_TRUE(pane_shows("cq")) << t().screen_text();
  leave();
}

TEST_F(ReceivePracticeOnTerminal, KeyedWithAPaddleOnTwoKeysOfTheKeyboardItDecodes) {
  start({"--com1", "keyboard:leftctrl,rightctrl", "--keyer-speed", "20"}, true);
  EXPECT_EQ(t().keyboard_stack(), std::vector<int>{31});
  open_practice();
  int held = 0;
  play_levers(cq_squeezed(), 20, [&](int levers) {
    // Left Ctrl the dit lever, right Ctrl the dah lever: press and release
    // in the keyboard protocol.
    std::string keys;
    for (const auto& [bit, key] : {std::pair{1, "57442"}, {2, "57448"}}) {
      if ((levers & bit) != (held & bit)) {
        keys += std::string("\x1b[") + key + ((levers & bit) != 0 ? ";5u" : ";1:3u");
      }
    }
    held = levers;
    t().type(keys);
  });
  EXPECT_TRUE(pane_shows("cq")) << t().screen_text();
  leave();
}

}  // namespace
}  // namespace beeplo::e2e
