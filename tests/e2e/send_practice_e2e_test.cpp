// The send practice of the built program in a pseudo-terminal, with a
// practice text put in by the probe: the screen (headers, key line, echo,
// edit pane), the keying in the trace and in the WAV file at the chosen
// speed, a pause and a change of speed with F6 while sending, and typing
// into the lower pane all along (the keys handled on the input thread while
// the main flow keys the text; under ThreadSanitizer in the tsan build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "e2e/settings_files.h"
#include "testkit/morse_code.h"
#include "testkit/morse_decoder.h"
#include "testkit/sound.h"

namespace beeplo::e2e {
namespace {

using testkit::KeyEdge;
using testkit::Nanoseconds;

constexpr const char* main_title = "B E  -  E P  -  L O";
constexpr const char* trainer_title = "C W  -  T R A I N E R";
constexpr const char* copy_check_title = "C O P Y   C H E C K";
constexpr const char* normal_header =
    " F1 = Pause     F3 = Begin     F4 = +Page    F5 = -Page      Esc = Back to Menu";
constexpr const char* pause_header =
    " * * PAUSE * *                F2 = Restart                   Esc = Back to Menu";
constexpr const char* end_header =
    " * *   E N D  * *                                        Any Key = Back to Menu";
constexpr const char* key_line =
    " F6 = Wpm                                                      F7 = Extra Space";
constexpr const char* cursor_mark = "\u2584";  // the echo's lower half block

constexpr const char* f1 = "\x1bOP";
constexpr const char* f2 = "\x1bOQ";
constexpr const char* f6 = "\x1b[17~";
constexpr const char* down = "\x1b[B";

// One Morse unit of the send speed's unit factor at loop_speed 380, in ns.
double unit_ns(int factor) { return factor * 1200e6 / 26.0 / 41.0; }

// The tone's edges in the trace ("<us> tone_on" and "<us> tone_off"), a
// switch to the state already in effect left out.
std::vector<KeyEdge> traced_edges(const std::filesystem::path& trace) {
  std::vector<KeyEdge> edges;
  std::ifstream in(trace);
  bool on = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long microseconds = 0;
    std::string event;
    words >> microseconds >> event;
    if (event != "tone_on" && event != "tone_off") continue;
    const bool down_now = event == "tone_on";
    if (down_now == on) continue;
    on = down_now;
    edges.push_back({microseconds * 1000, down_now});
  }
  return edges;
}

// How many lines of the trace are the event (without their times and
// without how long a modem control write took).
int trace_count(const std::filesystem::path& trace, const std::string& event) {
  std::ifstream in(trace);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    std::string text = line.substr(line.find(' ') + 1);
    if (const std::size_t took = text.find(" took_ns "); took != std::string::npos) {
      text.erase(took);
    }
    if (text == event) ++n;
  }
  return n;
}

// Edges split where the tone stays off longer than `silence`.
std::vector<std::vector<KeyEdge>> segments_of(const std::vector<KeyEdge>& edges,
                                              Nanoseconds silence) {
  std::vector<std::vector<KeyEdge>> segments(1);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].down && i > 0 && edges[i].time - edges[i - 1].time > silence) {
      segments.emplace_back();
    }
    segments.back().push_back(edges[i]);
  }
  return segments;
}

// Every element and gap of a segment is a whole number of units of the
// expected ones (1 or 3 on; 1, 3 or 9 off), and the unit they keep on the
// whole is the speed's within 1 %.
void expect_units(const std::vector<KeyEdge>& edges, double unit) {
  double length = 0;
  long units = 0;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const double d = static_cast<double>(edges[i + 1].time - edges[i].time);
    const long n = std::lround(d / unit);
    if (edges[i].down) {
      EXPECT_TRUE(n == 1 || n == 3) << "element " << i << ": " << d / unit << " units";
    } else {
      EXPECT_TRUE(n == 1 || n == 3 || n == 9) << "gap " << i << ": " << d / unit << " units";
    }
    length += d;
    units += n;
  }
  ASSERT_GT(units, 0);
  EXPECT_NEAR(length / static_cast<double>(units) / unit, 1.0, 0.01);
}

std::string decoded(const std::vector<KeyEdge>& edges) {
  return testkit::decode_edges(edges, testkit::MorseTable::international()).text;
}

// The sound between two times, as its own sound starting at 0.
testkit::Sound sound_between(const testkit::Sound& sound, Nanoseconds from, Nanoseconds to) {
  const auto sample = [&](Nanoseconds t) {
    return static_cast<std::size_t>(
        std::clamp<double>(static_cast<double>(t) * sound.sample_rate / 1e9, 0.0,
                           static_cast<double>(sound.samples.size())));
  };
  testkit::Sound part;
  part.sample_rate = sound.sample_rate;
  part.samples.assign(sound.samples.begin() + static_cast<std::ptrdiff_t>(sample(from)),
                      sound.samples.begin() + static_cast<std::ptrdiff_t>(sample(to)));
  return part;
}

// The heard edges lie where the sidetone's 4 ms ramps pass half way.
constexpr Nanoseconds half_ramp_ns = 2'000'000;

// The sidetone of a segment in the WAV file: the same text and the same
// edges as the trace.
void expect_heard_as_traced(const testkit::Sound& sound, const std::vector<KeyEdge>& edges,
                            const std::string& text) {
  const Nanoseconds from = edges.front().time - 100'000'000;
  const Nanoseconds to = edges.back().time + 100'000'000;
  const std::vector<testkit::DecodedSignal> signals =
      testkit::decode_sound(sound_between(sound, from, to));
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_NEAR(signals[0].frequency_hz, 1193182.0 / 1331, 2.0);
  EXPECT_EQ(signals[0].text, text);
  ASSERT_EQ(signals[0].edges.size(), edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    EXPECT_EQ(signals[0].edges[i].down, edges[i].down) << i;
    EXPECT_NEAR(static_cast<double>(signals[0].edges[i].time + from - half_ramp_ns),
                static_cast<double>(edges[i].time), 100'000.0)
        << "edge " << i;
  }
}

class SendPracticeOnTerminal : public ::testing::Test {
 protected:
  void start(const std::string& text, std::uint16_t item, std::uint8_t factor) {
    file_write(dir_.path() / "BEEPLO.INI", settings_with_speed(item, factor));
    std::ofstream(dir_.path() / "text", std::ios::binary) << text;
    PtyTerminal::Options options;
    options.argv = {SEND_PRACTICE_PROBE_PATH, "text",    "--audio",
                    "wav:side.wav",           "--trace", "trace"};
    options.directory = dir_.path();
    t_.emplace(options);
    ASSERT_TRUE(t().wait_for_text(main_title)) << t().screen_text();
    t().type("c");
    ASSERT_TRUE(t().wait_for_text(trainer_title)) << t().screen_text();
    t().type("s");
    ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == normal_header; }))
        << t().screen_text();
  }
  PtyTerminal& t() { return *t_; }
  std::string echo() { return t().row_text(1); }
  bool echo_has(const std::string& text) {
    return t().wait_for([&] { return echo().find(text) != std::string::npos; });
  }
  // From the end line back to the trainer menu (through the copy check's
  // window when the pad holds text), then out of the program.
  void leave(bool copied = false) {
    t().type(" ");
    if (copied) {
      ASSERT_TRUE(t().wait_for_text(copy_check_title)) << t().screen_text();
      t().type("\r");
    }
    quit();
  }
  // From the trainer menu out of the program.
  void quit() {
    ASSERT_TRUE(t().wait_for_text(trainer_title)) << t().screen_text();
    t().type("x");
    exit_from_main_menu(t());
  }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
};

TEST_F(SendPracticeOnTerminal, SendsAShortTextWithItsEchoAtTheChosenSpeed) {
  start("CQ TEST", 16, 24);  // 45 wpm
  EXPECT_EQ(t().row_text(13), key_line);
  EXPECT_TRUE(t().cell(0, 3).reverse || t().cell(0, 3).background != t().cell(1, 3).background)
      << "the header in the inverse attribute";
  ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == end_header; })) << t().screen_text();
  EXPECT_EQ(echo(), std::string("cq test   *") + cursor_mark);
  leave();

  const auto trace = dir_.path() / "trace";
  const std::vector<KeyEdge> edges = traced_edges(trace);
  ASSERT_EQ(edges.size(), 2u * 14u) << "C Q T E S T: 4 + 4 + 1 + 1 + 3 + 1 elements";
  EXPECT_EQ(trace_count(trace, "modem_control com1 3"), 14) << "RTS with every element";
  EXPECT_EQ(decoded(edges), "CQ TEST");
  expect_units(edges, unit_ns(24));
  expect_heard_as_traced(testkit::read_wav(dir_.path() / "side.wav"), edges, "CQ TEST");
}

TEST_F(SendPracticeOnTerminal, PauseAndANewSpeedWithF6WhileTheOperatorTypes) {
  start("PARIS PARIS PARIS", 14, 31);
  const std::string typed = "hello world";
  std::size_t next = 0;
  // A key every 50 ms into the lower pane while the first characters go.
  const auto type_until = [&](const std::string& echoed) {
    return t().wait_for([&] {
      if (next < typed.size()) t().type(typed.substr(next++, 1));
      return echo().find(echoed) != std::string::npos;
    });
  };
  ASSERT_TRUE(type_until("par")) << t().screen_text();
  t().type(f1);
  ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == pause_header; })) << t().screen_text();
  t().pump(1000ms);
  t().type(f2);
  ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == normal_header; }));
  ASSERT_TRUE(type_until("paris par")) << t().screen_text();
  t().type(f6);
  ASSERT_TRUE(t().wait_for_text("45 wpm")) << t().screen_text();
  // While the edit pane has the keyboard the dialog sees one key at a time:
  // a key it has not taken yet is overwritten by the next. So each key is
  // typed once the bar shows the one before it taken: items 14 (35 wpm,
  // where the bar starts), 15 and 16 (45 wpm) are on rows 17 to 19.
  const auto bar_on = [&](int row) {
    return t().wait_for([&] {
      const TerminalCell bar = t().cell(row, 20);
      const TerminalCell beside = t().cell(row, 17);
      return bar.reverse != beside.reverse || bar.background != beside.background;
    });
  };
  ASSERT_TRUE(bar_on(17)) << t().screen_text();
  t().pump(1000ms);  // the dialog open a while: a silence in the keying
  t().type(down);
  ASSERT_TRUE(bar_on(18)) << t().screen_text();
  t().type(down);
  ASSERT_TRUE(bar_on(19)) << t().screen_text();
  t().type("\r");
  ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == end_header; })) << t().screen_text();
  std::string echoed;
  for (int row = 1; row <= 12; ++row) echoed += t().row_text(row);
  const std::string pad = t().row_text(14);
  leave(true);

  const std::size_t marker = echoed.find("   *");
  ASSERT_NE(marker, std::string::npos) << echoed;
  echoed.erase(marker, 4);
  EXPECT_EQ(echoed, std::string("paris paris paris   *") + cursor_mark)
      << "the text once, with a marker after the dialog and at the end";
  EXPECT_EQ(pad, typed) << "typed while the text was sent";

  const std::vector<KeyEdge> edges = traced_edges(dir_.path() / "trace");
  // The pause and the dialog are the two silences longer than a word gap.
  const auto segments = segments_of(edges, static_cast<Nanoseconds>(12 * unit_ns(31)));
  ASSERT_EQ(segments.size(), 3u);
  expect_units(segments[0], unit_ns(31));
  expect_units(segments[1], unit_ns(31));
  expect_units(segments[2], unit_ns(24));
  std::string text;
  const testkit::Sound sound = testkit::read_wav(dir_.path() / "side.wav");
  for (const auto& segment : segments) {
    const std::string part = decoded(segment);
    expect_heard_as_traced(sound, segment, part);
    text += part;
  }
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  EXPECT_EQ(text, "PARISPARISPARIS");
}

// A practice copied into the pad: after the end line the copy check's
// window shows the copy lined up against what was sent, with the accuracy
// and the error; Enter goes back to the trainer menu.
TEST_F(SendPracticeOnTerminal, ThePracticeCopiedIntoThePadIsChecked) {
  start("CQ TEST DE PARIS", 16, 24);  // 45 wpm
  t().type("cq tst de paris");
  ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == end_header; })) << t().screen_text();
  EXPECT_EQ(t().row_text(14), "cq tst de paris");
  t().type(" ");
  ASSERT_TRUE(t().wait_for_text(copy_check_title)) << t().screen_text();
  const auto row_has = [&](int row, const std::string& text) {
    return t().row_text(row).find(text) != std::string::npos;
  };
  EXPECT_TRUE(row_has(4, "Sent      CQ TEST DE PARIS")) << t().screen_text();
  EXPECT_TRUE(row_has(5, "Copied    CQ T\u2591ST DE PARIS")) << t().screen_text();
  EXPECT_TRUE(row_has(13, "Accuracy  92 %   12 of 13 characters right, 12 copied"))
      << t().screen_text();
  EXPECT_TRUE(row_has(15, "Errors    E\u2192(none)")) << t().screen_text();
  EXPECT_TRUE(row_has(19, "Work on   E")) << t().screen_text();
  t().type("\r");
  quit();
}

// The terminal made smaller than 80 x 25 while the text is sent, and
// larger again: the notice shows meanwhile, the sending goes on with every
// element at its time, nothing of the echo or the pad is lost, and the
// screen comes back cell for cell as the program holds it.
TEST_F(SendPracticeOnTerminal, ATerminalShrunkAndGrownWhileSendingLosesNothing) {
  start("PARIS PARIS PARIS", 16, 24);  // 45 wpm
  t().type("abc");
  ASSERT_TRUE(echo_has("paris")) << t().screen_text();
  t().resize(20, 60);
  ASSERT_TRUE(t().wait_for_text("of 80 x 25 characters.")) << t().screen_text();
  t().type("def");  // typed while the screen cannot be seen
  t().pump(700ms);  // a while small, the sending going on
  t().resize(25, 80);
  ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == end_header; })) << t().screen_text();
  EXPECT_EQ(echo(), std::string("paris paris paris   *") + cursor_mark);
  EXPECT_EQ(t().row_text(14), "abcdef") << "the pad kept what was typed";
  // Small and large again at the end: the same cells.
  std::vector<TerminalCell> before;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) before.push_back(t().cell(row, column));
  }
  t().resize(24, 79);
  ASSERT_TRUE(t().wait_for_text("of 80 x 25 characters.")) << t().screen_text();
  t().resize(25, 80);
  EXPECT_TRUE(t().wait_for([&] {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const TerminalCell& a = before[static_cast<std::size_t>(row * 80 + column)];
        const TerminalCell b = t().cell(row, column);
        if (a.text != b.text || a.reverse != b.reverse || a.background != b.background ||
            a.foreground != b.foreground || a.bold != b.bold) {
          return false;
        }
      }
    }
    return true;
  })) << t().screen_text();
  leave(true);

  const std::vector<KeyEdge> edges = traced_edges(dir_.path() / "trace");
  EXPECT_EQ(decoded(edges), "PARIS PARIS PARIS");
  expect_units(edges, unit_ns(24));
}

}  // namespace
}  // namespace beeplo::e2e
