// The telegraph recorder of the built beeplo in a pseudo-terminal, keyed
// through a fifo: the chart read back from the character cells of an
// ordinary UTF-8 terminal and from the sixel images sent to a terminal that
// says it shows them; the text screen given back cell for cell; a resize;
// the refusal in a terminal that can show neither.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "e2e/real_time_keying.h"
#include "e2e/settings_files.h"
#include "platform/linux/cell_style.h"
#include "support/sixel_decoder.h"

namespace beeplo::e2e {
namespace {

constexpr const char* telegraph_title = "* * *  C W  -  T E L E G R A P H  * * *";
constexpr const char* chart_header = "Escape = Return to Menu";
// One sample at loop_speed 380 and the default telegraph_factor 3: three
// loop units of 1200/26/41 ms.
constexpr double sample_ms = 3 * 1200.0 / 26 / 41;
// How far a run read back may be from the length between the key's edges
// as the program took them from the fifo, in samples.
constexpr int tolerance = 5;

// Keyed: each pair a key-down and the key-up after it, in ms.
using Keying = std::vector<std::pair<int, int>>;
// "A" and "N" at 20 wpm, 60 ms a unit: dot, dash; dash, dot.
const Keying a_n = {{60, 60}, {180, 180}, {180, 60}, {60, 400}};

struct ChartRun {
  bool lit;
  int length;
};

// The runs of the chart read row after row, from its first lit pixel to
// its last.
std::vector<ChartRun> runs_of(const std::vector<bool>& chart) {
  std::vector<ChartRun> runs;
  std::size_t first = 0;
  while (first < chart.size() && !chart[first]) ++first;
  std::size_t last = chart.size();
  while (last > first && !chart[last - 1]) --last;
  for (std::size_t i = first; i < last;) {
    std::size_t j = i;
    while (j < last && chart[j] == chart[i]) ++j;
    runs.push_back({chart[i], static_cast<int>(j - i)});
    i = j;
  }
  return runs;
}

std::string runs_text(const std::vector<ChartRun>& runs) {
  std::string text;
  for (const ChartRun& r : runs) text += (r.lit ? "#" : ".") + std::to_string(r.length) + " ";
  return text;
}

// A switch of the tone in the trace: the key's edge as the program took it
// from the fifo ("tone_on key com1"), or the program's own ("tone_on").
struct ToneSwitch {
  double ms;
  bool on;
  bool key_edge;
};

std::vector<ToneSwitch> tone_switches(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  std::vector<ToneSwitch> switches;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long us = 0;
    std::string event;
    std::string cause;
    std::string port;
    if (!(words >> us >> event) || (event != "tone_on" && event != "tone_off")) continue;
    const bool key_edge = static_cast<bool>(words >> cause >> port);
    if (key_edge && (cause != "key" || port != "com1")) continue;
    switches.push_back({static_cast<double>(us) / 1000, event == "tone_on", key_edge});
  }
  // In the order of their times, which is not always the file's: the
  // edge's line and the sample's that saw it come from two threads. A
  // sample sees an edge only after it was stamped.
  std::stable_sort(switches.begin(), switches.end(), [](const ToneSwitch& a, const ToneSwitch& b) {
    return a.ms < b.ms || (a.ms == b.ms && a.key_edge && !b.key_edge);
  });
  return switches;
}

// The key's edges on com1 as the program took them, in ms.
std::vector<double> key_edges_ms(const std::filesystem::path& trace) {
  std::vector<double> edges;
  for (const ToneSwitch& s : tone_switches(trace)) {
    if (s.key_edge) edges.push_back(s.ms);
  }
  return edges;
}

// The runs the recorder drew, from the trace: each of its samples from the
// key's first edge on switches the program's own tone, and each lit one
// sets its pixel, but the first, which ends the wait for the key. (A
// sample's switch against the key's state, made just after an edge, is
// dropped, so a run may count one sample less than it drew.)
std::vector<ChartRun> sampled_runs(const std::filesystem::path& trace) {
  bool keyed = false;
  std::vector<ChartRun> runs;
  for (const ToneSwitch& s : tone_switches(trace)) {
    keyed = keyed || s.key_edge;
    if (s.key_edge || !keyed) continue;
    if (runs.empty() || runs.back().lit != s.on) runs.push_back({s.on, 0});
    ++runs.back().length;
  }
  if (!runs.empty() && runs.front().lit) --runs.front().length;
  while (!runs.empty() && !runs.back().lit) runs.pop_back();
  return runs;
}

// Whether the chart shows every pixel the recorder had set by the trace's
// last sample: each run as long as the sampled one, or one sample longer.
// A chart still a frame behind the page has its last run shorter.
bool drawn_as_sampled(const std::vector<ChartRun>& runs, const std::vector<ChartRun>& sampled) {
  if (runs.size() != sampled.size()) return false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const int more = runs[i].length - sampled[i].length;
    if (runs[i].lit != sampled[i].lit || more < 0 || more > 1) return false;
  }
  return true;
}

// Whether the runs are the keyed lengths in samples (the first key-down
// sample ends the wait for the key and draws nothing), as the program took
// the key's edges: on a busy machine the test's writes into the fifo, and
// the program's thread that reads it, may come late, and the chart shows
// the key as the program had it. The marks are still the keyed ones: a
// dot shorter than two units, a dash longer.
bool runs_match(const std::vector<ChartRun>& runs, const std::vector<double>& edges_ms,
                const Keying& keying) {
  if (edges_ms.size() != keying.size() * 2 || runs.size() != edges_ms.size() - 1) return false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const double ms = edges_ms[i + 1] - edges_ms[i];
    double expected = ms / sample_ms;
    if (i == 0) expected -= 1;
    if (runs[i].lit != (i % 2 == 0) || std::abs(runs[i].length - expected) > tolerance) {
      return false;
    }
    if (i % 2 == 0 && (keying[i / 2].first < 120) != (ms < 120)) return false;
  }
  return true;
}

// The lengths between the edges the program took, in samples, as
// runs_text has them.
std::string edges_text(const std::vector<double>& edges_ms) {
  std::string text = "taken:";
  for (std::size_t i = 0; i + 1 < edges_ms.size(); ++i) {
    text += " " + std::to_string(std::lround((edges_ms[i + 1] - edges_ms[i]) / sample_ms));
  }
  return text;
}

// The chart as the cells show it: text rows 3 to 25 (counted from 1), a
// cell's 8 pixels from its left-eighth block, lit from the left or, in
// inverse, to its right edge.
std::vector<bool> chart_from_cells(const PtyTerminal& t) {
  std::vector<bool> chart;
  for (int row = 2; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const TerminalCell c = t.cell(row, column);
      int eighths = 0;
      if (c.text == U"\u2588") {
        eighths = 8;
      } else if (c.text.size() == 1 && c.text[0] >= U'\u2589' && c.text[0] <= U'\u258F') {
        eighths = 0x2590 - static_cast<int>(c.text[0]);
      }
      for (int i = 0; i < 8; ++i) chart.push_back(c.reverse ? i >= eighths : i < eighths);
    }
  }
  return chart;
}

// The chart as the sixel images show it, each pixel row y of the page at
// the top of its terminal cell.
std::vector<bool> chart_from_sixel(const std::string& output, int cell_width, int cell_height) {
  testing::SixelCanvas canvas;
  canvas.paint(output);
  std::vector<bool> chart;
  for (int y = 16; y < 200; y += 8) {
    for (int x = 0; x < 640; ++x) {
      chart.push_back(canvas.at(x * cell_width / 8, y / 8 * cell_height) == 1);
    }
  }
  return chart;
}

// The screen's cells; an erased cell reads as the blank it shows.
std::vector<TerminalCell> cells_of(const PtyTerminal& t) {
  std::vector<TerminalCell> cells;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      TerminalCell c = t.cell(row, column);
      if (c.text.empty()) c.text.push_back(U' ');
      cells.push_back(std::move(c));
    }
  }
  return cells;
}

// The first cell that differs, as "row,column: text fg bg bold reverse"
// of both; empty when none does.
std::string cells_differ(const std::vector<TerminalCell>& a, const std::vector<TerminalCell>& b) {
  const auto describe = [](const TerminalCell& c) {
    return "'" + utf8(c.text) + "' " + std::to_string(c.foreground) + " " +
           std::to_string(c.background) + (c.bold ? " bold" : "") + (c.reverse ? " reverse" : "");
  };
  if (a.size() != b.size()) return "sizes";
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TerminalCell& x = a[i];
    const TerminalCell& y = b[i];
    if (x.text != y.text || x.foreground != y.foreground || x.background != y.background ||
        x.bold != y.bold || x.reverse != y.reverse) {
      return std::to_string(i / 80) + "," + std::to_string(i % 80) + ": " + describe(x) +
             " against " + describe(y);
    }
  }
  return {};
}
bool same_cells(const std::vector<TerminalCell>& a, const std::vector<TerminalCell>& b) {
  return cells_differ(a, b).empty();
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

bool has_line(const std::filesystem::path& path, const std::string& line) {
  const std::vector<std::string> lines = lines_of(path);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// beeplo with the default settings at loop_speed 380, its key a fifo, its
// trace in the folder.
class TelegraphOnTerminal : public ::testing::Test {
 protected:
  TelegraphOnTerminal() { file_write(dir_.path() / "BEEPLO.INI", valid_settings(380)); }

  void start(PtyTerminal::Options options = {}) {
    options.argv = {BEEPLO_PATH, "--audio", "none", "--com1", "fifo:key", "--trace", "trace"};
    options.directory = dir_.path();
    t_.emplace(options);
    ASSERT_TRUE(t().wait_for_text("B E  -  E P  -  L O")) << t().screen_text();
  }
  PtyTerminal& t() { return *t_; }
  std::filesystem::path trace() const { return dir_.path() / "trace"; }

  // From the main menu into the telegraph menu.
  void telegraph_menu_open() {
    t().type("w");
    ASSERT_TRUE(telegraph_menu_shown()) << t().screen_text();
  }
  bool telegraph_menu_shown() {
    return t().wait_for([&] {
      // The bar on "Start Telegraph", the notice line drawn.
      return t().row_text(3).find(telegraph_title) != std::string::npos &&
             t().cell(10, 30).background == platform::terminal_colour(7) &&
             t().row_text(23).find("listen, key and record") != std::string::npos;
    });
  }
  void recorder_start() {
    t().type("s");
    ASSERT_TRUE(t().wait_for([&] { return t().row_text(0) == chart_header; })) << t().screen_text();
  }

  void key(const Keying& keying) {
    const auto fifo = dir_.path() / "key";
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << fifo;
    testkit::KeyTimeline timeline;
    testkit::Nanoseconds at = 0;
    for (const auto& [down, up] : keying) {
      timeline.edges.push_back({at, true});
      timeline.edges.push_back({at += down * testkit::ms, false});
      at += up * testkit::ms;
    }
    key_in_real_time(timeline, [fd](bool down) { EXPECT_EQ(::write(fd, down ? "1" : "0", 1), 1); });
    ::close(fd);
  }

  // From the telegraph menu out of the program.
  void quit() {
    t().type("\x1b");
    exit_from_main_menu(t());
  }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
};

TEST_F(TelegraphOnTerminal, KeyedCharactersAreReadBackFromTheCellsAndEscapeGivesTheTextBack) {
  start();
  telegraph_menu_open();
  const std::vector<TerminalCell> menu = cells_of(t());
  recorder_start();
  key(a_n);
  std::vector<ChartRun> runs;
  EXPECT_TRUE(t().wait_for([&] {
    runs = runs_of(chart_from_cells(t()));
    return drawn_as_sampled(runs, sampled_runs(trace())) &&
           runs_match(runs, key_edges_ms(trace()), a_n);
  })) << runs_text(runs)
      << "sampled: " << runs_text(sampled_runs(trace())) << edges_text(key_edges_ms(trace()))
      << "\n"
      << t().screen_text();
  EXPECT_FALSE(t().cursor_visible());

  // A terminal too small shows the notice; at its size again, the page
  // is drawn whole as it was.
  const std::vector<TerminalCell> page = cells_of(t());
  t().resize(20, 60);
  EXPECT_TRUE(t().wait_for_text("of 80 x 25 characters.")) << t().screen_text();
  t().resize(25, 80);
  EXPECT_TRUE(t().wait_for([&] { return same_cells(cells_of(t()), page); }))
      << cells_differ(cells_of(t()), page);

  t().type("\x1b");
  EXPECT_TRUE(telegraph_menu_shown()) << t().screen_text();
  EXPECT_EQ(cells_differ(cells_of(t()), menu), "") << "the text screen cell for cell";
  quit();
  EXPECT_TRUE(has_line(trace(), "graphics cells"));
}

TEST_F(TelegraphOnTerminal, ASixelTerminalGetsThePageAsImagesOfWhatChanged) {
  PtyTerminal::Options options;
  options.device_attributes_reply = "\x1b[?62;4;22c";
  options.cell_size_reply = "\x1b[6;16;8t";
  start(options);
  telegraph_menu_open();
  const std::vector<TerminalCell> menu = cells_of(t());
  recorder_start();
  const std::size_t images_before = t().output().size();
  key(a_n);
  std::vector<ChartRun> runs;
  EXPECT_TRUE(t().wait_for([&] {
    runs = runs_of(chart_from_sixel(t().output(), 8, 16));
    return drawn_as_sampled(runs, sampled_runs(trace())) &&
           runs_match(runs, key_edges_ms(trace()), a_n);
  })) << runs_text(runs)
      << "sampled: " << runs_text(sampled_runs(trace())) << edges_text(key_edges_ms(trace()));
  // A few images a second, each of what changed: far less than the page.
  testing::SixelCanvas counting;
  const int images = counting.paint(t().output().substr(images_before));
  EXPECT_GE(images, 2);
  EXPECT_LE(images, 5 * 5);
  EXPECT_LT(t().output().size() - images_before, 40'000u);
  EXPECT_EQ(t().row_text(0), chart_header) << "the header is text";
  EXPECT_NE(t().output().find("\x1b[?80h"), std::string::npos) << "sixel display mode";

  t().type("\x1b");
  EXPECT_TRUE(telegraph_menu_shown()) << t().screen_text();
  EXPECT_EQ(cells_differ(cells_of(t()), menu), "") << "the text screen cell for cell";
  EXPECT_NE(t().output().rfind("\x1b[?80l"), std::string::npos);
  quit();
  EXPECT_TRUE(has_line(trace(), "graphics sixel 8x16"));
}

TEST_F(TelegraphOnTerminal, ATerminalWithoutUnicodeOrSixelRefusesTheGraphicsMode) {
  // A locale of Latin-1, made for the test.
  const auto locales = dir_.path() / "locales";
  std::filesystem::create_directory(locales);
  const std::string make = "localedef -i en_US -f ISO-8859-1 '" +
                           (locales / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "localedef (Debian's locales) makes the locale";
  PtyTerminal::Options options;
  options.environment = {
      {"LOCPATH", locales.string()}, {"LANG", "en_US.ISO-8859-1"}, {"LC_ALL", "en_US.ISO-8859-1"}};
  start(options);
  t().type("w");
  ASSERT_TRUE(t().wait_for_text("C W  -  T E L E G R A P H")) << t().screen_text();
  t().type("s");
  EXPECT_TRUE(t().wait_for_text("* * * This Video-Mode is not supported * * *"))
      << t().screen_text();
  EXPECT_NE(t().screen_text().find("< key >"), std::string::npos);
  t().type(" ");
  EXPECT_TRUE(
      t().wait_for([&] { return t().screen_text().find("not supported") == std::string::npos; }));
  EXPECT_NE(t().screen_text().find("Start Telegraph"), std::string::npos);
  quit();
  EXPECT_TRUE(has_line(trace(), "display_refused 6"));
  EXPECT_FALSE(has_line(trace(), "display_mode 6"));
}

}  // namespace
}  // namespace beeplo::e2e
