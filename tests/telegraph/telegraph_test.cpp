#include "telegraph/telegraph.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "machine/hooks.h"
#include "machine/loop_timing.h"
#include "morse/morse_state.h"
#include "morse/tables.h"
#include "platform/keyer.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/program_test.h"
#include "telegraph/telegraph_state.h"
#include "testkit/key_timeline.h"

namespace beeplo {
namespace {

using platform::ComPort;
using platform::DisplayMode;
using platform::Nanoseconds;
using platform::SimEvent;
using platform::SimEventKind;

constexpr int chart_columns = 640;
constexpr int chart_rows = 23;
constexpr int page_samples = chart_rows * chart_columns;

// A column of the chart counted through the page: row r, column x is
// r x 640 + x.
struct ChartPixel {
  int column;
  Nanoseconds time;
};

// The recorder run on the simulated machine from time 0: its samples follow
// each other back to back, sample k starting at k x the sample's length.
class TelegraphTest : public testing::ProgramTest {
 protected:
  Nanoseconds sample_ns() const {
    return std::llround(static_cast<double>(settings.telegraph_factor) * settings.loop_speed *
                        loop_step_ns(LoopStep::countdown));
  }
  Nanoseconds sample_start(int k) const { return k * sample_ns(); }

  // The key line, sample by sample from sample `from`: (count, down)
  // stretches. Each change lies in the middle of the sample before, so the
  // sample reads it at its start. The sample after the last stretch.
  int key(int from, const std::vector<std::pair<int, bool>>& stretches) {
    for (const auto& [count, down] : stretches) {
      sim.cts_at(ComPort::com1, sample_start(from) - sample_ns() / 2, down);
      from += count;
    }
    return from;
  }
  // A key typed in the middle of sample k: its poll at the end of k sees it.
  void type_in_sample(int k, std::uint8_t key_code) {
    sim.key_code_at(sample_start(k) + sample_ns() / 2, key_code);
  }

  // Where each set pixel lies on the chart, in the order set; every pixel
  // must be lit and on a chart row.
  std::vector<ChartPixel> chart_pixels() const {
    std::vector<ChartPixel> pixels;
    for (const SimEvent& e : sim.events_of(SimEventKind::pixel)) {
      EXPECT_EQ(e.port, platform::graphics_foreground);
      EXPECT_EQ((e.y - 16) % 8, 0) << e.y;
      EXPECT_TRUE(e.y >= 16 && e.y <= 192 && e.value >= 0 && e.value < 640)
          << e.value << "," << e.y;
      pixels.push_back({(e.y - 16) / 8 * chart_columns + e.value, e.time});
    }
    return pixels;
  }
  std::vector<int> chart_columns_set() const {
    std::vector<int> columns;
    for (const ChartPixel& p : chart_pixels()) columns.push_back(p.column);
    return columns;
  }

  // The state the recorder leaves: text mode, cursor hidden, tone off,
  // no pending key.
  void expect_returned_to_text_mode() const {
    EXPECT_EQ(sim.display_mode(), DisplayMode::text_80x25);
    EXPECT_EQ(sim.cursor_type(), cursor_shape_hidden);
    EXPECT_FALSE(sim.speaker_on());
    EXPECT_EQ(morse.pending_key, 0);
  }
};

std::vector<int> range(int first, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

TEST_F(TelegraphTest, EscapeWhileWaitingForTheKeyEndsAtOnceInTextMode) {
  morse.pending_key = 'q';
  screen_write(5, 5, 0x70, "menu");
  type_in_sample(40, key_escape);
  telegraph_record();
  EXPECT_EQ(sim.now(), sample_start(41)) << "the sample that polled Escape is the last";
  EXPECT_TRUE(chart_pixels().empty());
  expect_returned_to_text_mode();
  std::vector<int> modes;
  for (const SimEvent& e : sim.events_of(SimEventKind::display_mode)) modes.push_back(e.value);
  EXPECT_EQ(modes, (std::vector<int>{6, 2}));
  EXPECT_EQ(sim.events_of(SimEventKind::graphics_clear).size(), 1u);
  EXPECT_EQ(sim.graphics_row_text(0).substr(0, 24), "Escape = Return to Menu ");
  EXPECT_EQ(sim.cell(4, 4), (platform::Cell{' ', 0x07})) << "the text screen was cleared first";
  const auto divisors = sim.events_of(SimEventKind::tone_divisor);
  ASSERT_EQ(divisors.size(), 1u);
  EXPECT_EQ(divisors[0].value, 1331);
}

TEST_F(TelegraphTest, AKeyHeldDownDrawsOneUnbrokenLineAndNeverIdles) {
  const int drawn = 3 * chart_columns + 100;
  key(0, {{1 + drawn + 1000, true}});
  type_in_sample(drawn, key_escape);  // the sample of the last pixel
  telegraph_record();
  const std::vector<ChartPixel> pixels = chart_pixels();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(drawn));
  for (int i = 0; i < drawn; ++i) {
    // The first sample ends the wait for the key and draws nothing; then
    // one pixel a sample, column after column, row after row.
    EXPECT_EQ(pixels[static_cast<std::size_t>(i)].column, i);
    EXPECT_EQ(pixels[static_cast<std::size_t>(i)].time, sample_start(i + 2)) << i;
  }
  EXPECT_TRUE(sim.pixel(639, 16) && sim.pixel(639, 32) && sim.pixel(99, 40));
  EXPECT_FALSE(sim.pixel(100, 40));
  expect_returned_to_text_mode();
}

// An adapter unplugged with the key held down: the port reads as absent,
// which the recorder takes as the key up (the line ends, the tone goes
// off) instead of a key held for ever; Escape leaves as always.
TEST_F(TelegraphTest, AnAdapterUnpluggedWithTheKeyDownReadsAsTheKeyUp) {
  key(0, {{2000, true}});
  sim.probe_at(sample_start(101) + sample_ns() / 2,
               [&] { sim.port_absent_set(ComPort::com1, true); });
  type_in_sample(300, key_escape);
  telegraph_record();
  const std::vector<ChartPixel> pixels = chart_pixels();
  ASSERT_EQ(pixels.size(), 101u) << "down until the sample in which the adapter went";
  EXPECT_FALSE(sim.speaker_on());
  expect_returned_to_text_mode();
}

TEST_F(TelegraphTest, TheRecorderStopsAdvancingOnlyWhenTheKeyUpSamplesPassTheLimit) {
  struct Case {
    int factor;
    int up_samples;
    int resumes_at;  // the chart column of the first pixel after the gap
    int drawn_after;
  };
  // Nine pixels (columns 0 to 8), then the key-up stretch. The limit is
  // telegraph_factor x 35: up to it the chart goes on a column a sample;
  // the sample that passes it starts a wait, and the down sample that ends
  // the wait draws nothing, however long the wait was.
  const Case cases[] = {
      {3, 105, 114, 12}, {3, 106, 115, 11}, {3, 400, 115, 11}, {2, 70, 79, 12},
      {2, 71, 80, 11},   {9, 315, 324, 12}, {9, 316, 325, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "factor " << c.factor << ", " << c.up_samples << " up");
    program_state_reset();
    platform::SimMachine m;
    settings.telegraph_factor = static_cast<std::uint8_t>(c.factor);
    // Written through this machine, read back through the fixture's helpers.
    const Nanoseconds sample = sample_ns();
    int k = 0;
    for (const auto& [count, down] : std::vector<std::pair<int, bool>>{
             {10, true}, {c.up_samples, false}, {12, true}, {2000, false}}) {
      m.cts_at(ComPort::com1, k * sample - sample / 2, down);
      k += count;
    }
    m.type_at((10 + c.up_samples + 12) * sample + sample / 2, key_escape);
    telegraph_record();
    std::vector<int> columns;
    for (const SimEvent& e : m.events_of(SimEventKind::pixel)) {
      columns.push_back((e.y - 16) / 8 * chart_columns + e.value);
    }
    std::vector<int> expected = range(0, 9);
    for (const int column : range(c.resumes_at, c.drawn_after)) expected.push_back(column);
    EXPECT_EQ(columns, expected);
  }
}

TEST_F(TelegraphTest, TheSampleThatEndsAnIdleWaitDrawsNothingAndTheNextUpSampleWaitsAgain) {
  // Past the limit (after column 114), three times one down sample and a
  // stretch up: each down sample ends the wait without a pixel, and each
  // first up sample after it starts the next wait one column further on.
  int k = key(0, {{10, true}, {200, false}});
  std::vector<int> idle_counts;
  for (const int up : {1, 50, 300}) {
    k = key(k, {{1, true}, {up, false}});
    sim.probe_at(sample_start(k) + sample_ns() / 2,
                 [&] { idle_counts.push_back(telegraph.idle_count); });
  }
  k = key(k, {{5, true}, {1, false}});
  type_in_sample(k, key_escape);
  telegraph_record();
  std::vector<int> expected = range(0, 9);
  for (const int column : range(118, 4)) expected.push_back(column);
  EXPECT_EQ(chart_columns_set(), expected);
  EXPECT_EQ(idle_counts, (std::vector<int>{107, 108, 109})) << "counted on past the limit";
}

// The waits for the key, at the page's start and past the idle limit, sleep
// until the key's edge or a key instead of waking for every sample, and
// end at the sample that sampling every sample would end them at: a key
// other than Escape is taken and dropped, Escape at a sample's very end is
// taken by that sample.
TEST_F(TelegraphTest, AWaitForTheKeySleepsUntilItsEdgeAndEndsAtTheSameSample) {
  struct Case {
    const char* what;
    int drawn_before;  // down samples before the wait (0: the page's first wait)
    int up;            // samples the wait sees the key up
    int resumes_at;    // the column of the first pixel after the wait
  };
  const Case cases[] = {
      {"the page's first wait", 0, 20000, 0},
      {"a wait past the idle limit", 10, 20000, 115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program_state_reset();
    platform::SimMachine m;
    const Nanoseconds sample = sample_ns();
    int k = 0;
    std::vector<std::pair<int, bool>> stretches = {{c.up, false}, {5, true}, {50, false}};
    if (c.drawn_before > 0) stretches.insert(stretches.begin(), {c.drawn_before, true});
    for (const auto& [count, down] : stretches) {
      m.cts_at(ComPort::com1, k * sample - sample / 2, down);
      k += count;
    }
    m.type_at((c.drawn_before + c.up / 2) * sample + sample / 2, 'x');
    m.key_code_at((k - 1) * sample, key_escape);  // right at sample k - 1's end
    telegraph_record();

    std::vector<ChartPixel> pixels;
    for (const SimEvent& e : m.events_of(SimEventKind::pixel)) {
      pixels.push_back({(e.y - 16) / 8 * chart_columns + e.value, e.time});
    }
    // The down sample that ends the wait draws nothing; four pixels follow.
    const int first_down = c.drawn_before + c.up;
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(std::max(c.drawn_before - 1, 0) + 4));
    const ChartPixel after_wait = pixels[pixels.size() - 4];
    EXPECT_EQ(after_wait.column, c.resumes_at);
    EXPECT_EQ(after_wait.time, (first_down + 2) * sample) << "drawn at the end of its sample";
    EXPECT_EQ(m.now(), (k - 1) * sample) << "Escape ended the sample it came at the end of";
    EXPECT_EQ(m.display_mode(), DisplayMode::text_80x25);
    EXPECT_FALSE(m.speaker_on());
    EXPECT_FALSE(m.console_char_waiting()) << "the x was taken";
    // Woken by the ticks (and the keys), not by each of the wait's samples:
    // only the recording's samples outside the wait (fewer than 200) wake
    // on their own.
    EXPECT_LE(m.timed_waits() + m.idle_waits(), m.ticks_delivered() + 200)
        << m.timed_waits() << " timed waits, " << m.idle_waits() << " idle, " << m.ticks_delivered()
        << " ticks over " << k << " samples";
  }
}

TEST_F(TelegraphTest, AFullPageIsFollowedByAClearedPageThatWaitsForTheKey) {
  int k = key(0, {{1 + page_samples, true}, {300, false}, {4, true}});
  k = key(k, {{10, false}});
  type_in_sample(k, key_escape);
  telegraph_record();
  const std::vector<ChartPixel> pixels = chart_pixels();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(page_samples + 3));
  for (int i = 0; i < page_samples; ++i) {
    ASSERT_EQ(pixels[static_cast<std::size_t>(i)].column, i);
  }
  // The page is cleared and its header written again right after the last
  // column of pixel row 192; nothing is drawn until the key goes down, the
  // down sample that ends the wait draws nothing, and drawing starts again
  // at (0, 16).
  const auto clears = sim.events_of(SimEventKind::graphics_clear);
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[1].time, sample_start(1 + page_samples));
  EXPECT_EQ(pixels[page_samples].column, 0);
  EXPECT_EQ(pixels[page_samples].time, sample_start(1 + page_samples + 300 + 2));
  EXPECT_EQ(pixels[page_samples + 2].column, 2);
  EXPECT_TRUE(sim.pixel(0, 16) && sim.pixel(2, 16));
  EXPECT_FALSE(sim.pixel(3, 16) || sim.pixel(639, 192)) << "the first page is gone";
  EXPECT_EQ(sim.graphics_row_text(0).substr(0, 23), "Escape = Return to Menu");
  expect_returned_to_text_mode();
}

// Speaker events as (time, on): the program's own (by_edge false), or
// those the machine made on the key's edges.
std::vector<std::pair<Nanoseconds, bool>> speaker_events(const platform::SimMachine& m,
                                                         bool by_edge = false) {
  std::vector<std::pair<Nanoseconds, bool>> events;
  for (const SimEvent& e : m.events_of(SimEventKind::speaker)) {
    if ((e.port != 0) == by_edge) events.emplace_back(e.time, e.value);
  }
  return events;
}

TEST_F(TelegraphTest, AKeyPressedWhileTheKeyIsDownBreaksTheToneOnlyUntilTheNextSample) {
  key(0, {{300, true}});
  type_in_sample(20, 'a');
  type_in_sample(30, key_escape);
  telegraph_record();
  const auto events = speaker_events(sim);
  // tone_set's off, then one switch at the start of each sample (0 to 30),
  // the key's off at the end of sample 20 and Escape's at the end of 30.
  ASSERT_EQ(events.size(), 1u + 31u + 2u);
  std::vector<std::pair<Nanoseconds, bool>> expected = {{0, false}};
  for (int k = 0; k <= 30; ++k) {
    expected.emplace_back(sample_start(k), true);
    if (k == 20 || k == 30) expected.emplace_back(sample_start(k + 1), false);
  }
  EXPECT_EQ(events, expected);
  EXPECT_EQ(chart_columns_set(), range(0, 30)) << "the recording goes on unbroken";
  expect_returned_to_text_mode();
}

// A text keyed as a person keys it: every run of lit pixels is one element,
// as many columns as samples that read it down, every gap as many as read
// it up; the machine switches the tone on each of the key's edges, and the
// recorder confirms it sample by sample.
TEST_F(TelegraphTest, ATextKeyedByHandIsDrawnSampleForSample) {
  testkit::Keying keying;
  keying.wpm = 27;  // the middle of "25-30 wpm", the default factor's item
  keying.start = testing::ms(500);
  keying.element_jitter = 0.08;
  keying.gap_jitter = 0.03;  // every gap well below the idle limit
  keying.seed = 7;
  const testkit::KeyTimeline timeline = testkit::key_text("CQ DE XJ9", keying);
  for (const testkit::KeyEdge& edge : timeline.edges)
    sim.cts_at(ComPort::com1, edge.time, edge.down);
  const int last = static_cast<int>(timeline.end() / sample_ns()) + 20;
  type_in_sample(last, key_escape);
  telegraph_record();

  // What each sample read, from the timeline.
  std::vector<bool> down(static_cast<std::size_t>(last + 1));
  std::size_t edge = 0;
  bool state = false;
  for (int k = 0; k <= last; ++k) {
    while (edge < timeline.edges.size() && timeline.edges[edge].time <= sample_start(k)) {
      state = timeline.edges[edge++].down;
    }
    down[static_cast<std::size_t>(k)] = state;
  }
  // The chart: the first down sample ends the wait for the key; from the
  // next sample on every sample is a column (no gap reaches the limit).
  int first = 0;
  while (!down[static_cast<std::size_t>(first)]) ++first;
  int up_run = 0;
  for (int k = first; k < last - 20; ++k) {
    up_run = down[static_cast<std::size_t>(k)] ? 0 : up_run + 1;
    ASSERT_LE(up_run, 105) << "a gap reaches the idle limit at sample " << k;
  }
  std::vector<int> expected;
  for (int k = first + 1; k <= last; ++k) {
    if (down[static_cast<std::size_t>(k)]) expected.push_back(k - first - 1);
  }
  EXPECT_EQ(chart_columns_set(), expected);
  ASSERT_GT(expected.size(), 300u);

  // The wait for the key sleeps (nothing to confirm: the tone is off);
  // from the sample that ends it on, one switch a sample.
  const auto events = speaker_events(sim);
  ASSERT_EQ(events.size(), static_cast<std::size_t>(1 + (last - first + 1) + 1));
  for (int k = first; k <= last; ++k) {
    EXPECT_EQ(events[static_cast<std::size_t>(k - first + 1)],
              std::make_pair(sample_start(k), static_cast<bool>(down[static_cast<std::size_t>(k)])))
        << "sample " << k;
  }
  std::vector<std::pair<Nanoseconds, bool>> edges;
  for (const testkit::KeyEdge& e : timeline.edges) edges.emplace_back(e.time, e.down);
  EXPECT_EQ(speaker_events(sim, true), edges);
}

// Paddles: the recorder draws a keyer's output (squeezes at 25 wpm in
// iambic A) pixel for pixel as it draws a straight key keyed with the same
// edges, one run of lit columns for each element.
TEST_F(TelegraphTest, AKeyersOutputIsDrawnAsAStraightKeyWithTheSameEdges) {
  platform::KeyerSettings keyer;
  keyer.mode = platform::KeyerMode::iambic_a;
  keyer.wpm = 25;
  sim.paddle_set(ComPort::com1, keyer);
  const Nanoseconds u = platform::keyer_unit_of_wpm(25);
  const Nanoseconds t0 = testing::ms(300);
  // A squeeze from the dit for six elements, then the dah alone for two.
  sim.levers_at(ComPort::com1, t0, true, false);
  sim.levers_at(ComPort::com1, t0 + u / 2, true, true);
  sim.levers_at(ComPort::com1, t0 + 17 * u, false, true);
  sim.levers_at(ComPort::com1, t0 + 22 * u, false, false);
  const int last = static_cast<int>((t0 + 40 * u) / sample_ns());
  type_in_sample(last, key_escape);
  telegraph_record();
  const std::vector<platform::KeyerEdge> edges = sim.keyer_edges(ComPort::com1);
  ASSERT_EQ(edges.size(), 16u) << ".-.-.- then --";
  const std::vector<int> drawn = chart_columns_set();

  program_state_reset();
  platform::SimMachine straight;
  for (const platform::KeyerEdge& e : edges) straight.cts_at(ComPort::com1, e.time, e.down);
  straight.key_code_at(sample_start(last) + sample_ns() / 2, key_escape);
  telegraph_record();
  std::vector<int> expected;
  for (const SimEvent& e : straight.events_of(SimEventKind::pixel)) {
    expected.push_back((e.y - 16) / 8 * chart_columns + e.value);
  }
  EXPECT_EQ(drawn, expected);
  int runs = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) runs += i == 0 || drawn[i] != drawn[i - 1] + 1;
  EXPECT_EQ(runs, 8);
}

TEST_F(TelegraphTest, AGraphicsModeThatCannotBeShownGivesTheMessageAndWaitsForAKey) {
  sim.graphics_refused_set(true);
  screen_init();
  hooks_install(keyboard_handler);
  std::vector<std::string> rows;
  sim.probe_at(testing::ms(100), [&] {
    for (int row = 4; row <= 11; ++row) rows.push_back(sim.row_text(row));
  });
  sim.type_at(testing::ms(200), 'z');
  telegraph_record();
  hooks_remove();
  EXPECT_EQ(sim.now(), testing::ms(200));
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[1].substr(10, 60), " \xC9" + std::string(56, '\xCD') + "\xBB ");
  const std::string message = "* * * This Video-Mode is not supported * * *";
  EXPECT_EQ(rows[3].substr(18, message.size()), message);
  EXPECT_EQ(sim.cell(7, 18).attribute, 0x0F) << "highlighted";
  EXPECT_EQ(rows[5].substr(35, 7), "< key >");
  EXPECT_EQ(rows[7].substr(10, 60), " \xC8" + std::string(56, '\xCD') + "\xBC ");
  EXPECT_EQ(rows[0], std::string(80, ' ')) << "over a cleared screen";
  std::vector<int> modes;
  for (const SimEvent& e : sim.events_of(SimEventKind::display_mode)) modes.push_back(e.value);
  EXPECT_EQ(modes, (std::vector<int>{2}));
  EXPECT_TRUE(sim.events_of(SimEventKind::speaker).empty()) << "no tone";
}

class TelegraphMenuTest : public TelegraphTest {
 protected:
  TelegraphMenuTest() {
    screen_init();
    hooks_install(keyboard_handler);
  }
  ~TelegraphMenuTest() override { hooks_remove(); }

  void press(const std::vector<std::uint8_t>& keys) {
    for (const std::uint8_t k : keys) {
      at_ += testing::ms(200);
      sim.key_code_at(at_, k);
    }
  }
  void probe(std::function<void()> look) { sim.probe_at(at_ + testing::ms(100), std::move(look)); }
  // The telegraph menu's item under the bar: the first cell of its strip
  // carries the bar's attribute.
  int bar_item() const {
    int found = 0;
    for (int item = 1; item <= 3; ++item) {
      if (sim.cell(10 + (item - 1) * 2, 30).attribute == 0x70) found = item;
    }
    return found;
  }
  bool menu_shown() const {
    return sim.row_text(3).find("C W  -  T E L E G R A P H") != std::string::npos;
  }

  Nanoseconds at_ = 0;
};

TEST_F(TelegraphMenuTest, DrawsTheMenuAndRunsItsItems) {
  std::vector<std::string> seen;
  probe([&] {
    const std::string title = "* * *  C W  -  T E L E G R A P H  * * *";
    EXPECT_EQ(sim.row_text(3).substr(21, title.size()), title);
    EXPECT_EQ(sim.cell(3, 21).attribute, 0x0F);
    EXPECT_EQ(sim.row_text(10).substr(31, 15), "Start Telegraph");
    EXPECT_EQ(sim.row_text(12).substr(31, 15), "sPeed Telegraph");
    EXPECT_EQ(sim.row_text(14).substr(32, 13), "Exit to  Menu");
    EXPECT_EQ(sim.cell(12, 32), (platform::Cell{'P', 0x0F})) << "the hot key, bright in its bar";
    EXPECT_EQ(sim.row_text(23).substr(18, 43), "Morse code practice: listen, key and record");
    EXPECT_EQ(sim.cell(5, 1).character, 0xC7) << "separator in window row 5";
    EXPECT_EQ(sim.cell(22, 1).character, 0xC7) << "separator in window row 22";
    EXPECT_EQ(sim.cell(0, 1), (platform::Cell{0xC9, 0x70}));
    for (int column = 30; column < 47; ++column) {
      const std::uint8_t a = sim.cell(10, column).attribute;
      EXPECT_TRUE(a == 0x70 || (column == 31 && a == 0x0F)) << column;
    }
    EXPECT_EQ(sim.cell(10, 47).attribute, 0x07) << "the bar is 17 cells wide";
    seen.push_back("menu " + std::to_string(bar_item()));
  });
  press({'p'});  // the speed menu at once
  probe([&] {
    seen.push_back(sim.row_text(8).substr(23, 9) + " " +
                   std::to_string(sim.cell(12, 22).attribute));
  });
  press({key_down, key_enter});
  probe([&] { seen.push_back("menu " + std::to_string(bar_item())); });
  press({key_up, key_enter});  // start, then Escape in its first wait
  probe([&] { seen.push_back("mode " + std::to_string(static_cast<int>(sim.display_mode()))); });
  press({key_escape});
  probe([&] { seen.push_back("menu " + std::to_string(bar_item())); });
  press({'X'});
  telegraph_menu();
  EXPECT_EQ(sim.now(), at_) << "the exit item returns at once";
  EXPECT_EQ(seen,
            (std::vector<std::string>{"menu 1", " 6-10 wpm 112", "menu 2", "mode 6", "menu 1"}));
  EXPECT_EQ(settings.telegraph_speed_item, 6);
  EXPECT_EQ(settings.telegraph_factor, 2);
}

TEST_F(TelegraphMenuTest, EscapeInTheMenuReturns) {
  press({key_escape});
  telegraph_menu();
  EXPECT_EQ(sim.now(), at_);
}

TEST_F(TelegraphMenuTest, AKeyLineAlreadyDownShowsTheKeyerMessageInsteadOfTheMenu) {
  sim.cts_at(ComPort::com1, 0, true);
  std::vector<bool> seen;
  probe([&] {
    seen.push_back(sim.row_text(8).find("* * * KEYDOWN OR PORT ERROR * * *") != std::string::npos);
    seen.push_back(menu_shown());
  });
  press({' '});
  telegraph_menu();
  EXPECT_EQ(sim.now(), at_) << "back at the key, the menu never shown";
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(TelegraphMenuTest, TheSpeedMenuSetsTheFactorFromTheItemAlsoAfterEscape) {
  struct Case {
    std::vector<std::uint8_t> keys;
    std::uint16_t item;
  };
  const Case cases[] = {
      {{key_escape}, 2},          {{key_down, key_down, key_escape}, 2},
      {{key_down, key_enter}, 3}, {{key_up, key_up, key_enter}, 6},
      {{'5', key_enter}, 2},  // no hot keys: a digit does nothing
  };
  for (const Case& c : cases) {
    settings.telegraph_speed_item = 2;
    settings.telegraph_factor = 77;  // out of step with the item
    screen_write(10, 25, 0x07, "under the window");
    const platform::Cell before = sim.cell(9, 24);
    std::vector<std::string> labels;
    probe([&] {
      for (int i = 0; i < 6; ++i) labels.push_back(sim.row_text(8 + i).substr(23, 9));
      EXPECT_EQ(sim.cell(9, 22).attribute, 0x70) << "the bar on the item chosen last";
      EXPECT_EQ(sim.cell(6, 21), (platform::Cell{0xC9, 0x07})) << "frame 0x07";
    });
    press(c.keys);
    telegraph_speed_menu();
    EXPECT_EQ(settings.telegraph_speed_item, c.item);
    EXPECT_EQ(settings.telegraph_factor, telegraph_speed_table[c.item - 1u]);
    EXPECT_EQ(labels, (std::vector<std::string>{" 6-10 wpm", "10-15 wpm", "15-20 wpm", "20-25 wpm",
                                                "25-30 wpm", "30-40 wpm"}));
    EXPECT_EQ(sim.cell(9, 24), before) << "the window is closed";
  }
}

}  // namespace
}  // namespace beeplo
