// The echo ladder on the simulated machine: Single Calls answered on the
// hand key. The operator hears each call (the test kit's decoder on the
// program's tone) and keys it back on CTS with a person's fist; the echo is
// read whole and judged, the ladder steps, and the chart shows the keyed
// call under the ideal keying.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "contest/contest_screen_test.h"
#include "contest/contest_trainer_state.h"
#include "contest/echo_chart.h"
#include "contest/model/morse_timing.h"
#include "contest/model/single_calls.h"
#include "contest/single_calls_screen.h"
#include "contest/trainer_storage.h"
#include "morse/keying.h"
#include "platform/linux/graphics_cells.h"
#include "screen/keyboard.h"
#include "settings/trainer_files.h"
#include "support/cts_keying.h"
#include "testkit/human_fist.h"
#include "testkit/morse_decoder.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;
using testing::seconds;

// One call's echo: what is keyed back, with what fist, at what share of
// the call's speed.
struct Echo {
  std::string keyed;  // empty: the call as heard
  testkit::Fist fist;
  double speed_share = 1;
};

// What the operator saw after the echo: the chart's text rows and its two
// strips as the terminal's cells show them (a glyph each, and under it 'i'
// for a cell drawn in inverse video).
struct Seen {
  std::string heard;
  std::string title;
  std::vector<std::string> lines;
  std::string ideal_cells;
  std::string keyed_cells;
  std::vector<PixelRun> ideal_pixels;
  std::vector<PixelRun> keyed_pixels;
  std::string table_row;  // the call's row of the table, in text mode behind the chart
  std::string at_turn;    // the keys' row and the foot line when the call had been heard
};

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

class EchoLadderScreenTest : public testing::ContestScreenTest {
 protected:
  EchoLadderScreenTest() {
    calls_write({"K1ABC"});
    trainer_file_write(
        "version = 1\n[contest]\ncall = DL1ABC\nstart_wpm = 20\necho_ladder = yes\n");
    contest_settings_load();
    contest_callbook_load();
  }

  // A strip's cells from the chart's first column on, as a terminal
  // without sixel shows them, with a second line marking inverse cells.
  std::string strip_cells(int row) const {
    std::string glyphs;
    std::string inverse;
    for (int column = echo_chart_left / 8; column < 80; ++column) {
      const platform::PixelGlyph g =
          platform::pixel_glyph(platform::cell_pixel_columns(sim.graphics_page(), row, column));
      glyphs += utf8(g.glyph);
      inverse += g.inverse ? 'i' : ' ';
    }
    glyphs.erase(glyphs.find_last_not_of(' ') + 1);
    inverse.erase(inverse.find_last_not_of(' ') + 1);
    return glyphs + "\n" + inverse;
  }

  // The lit pixel columns of a strip's middle pixel row, as runs.
  std::vector<PixelRun> strip_pixels(int row) const {
    std::vector<PixelRun> runs;
    const int y = row * 8 + 3;
    for (int x = 0; x < platform::graphics_width; ++x) {
      if (!sim.pixel(x, y)) continue;
      if (!runs.empty() && runs.back().to == x) {
        ++runs.back().to;
      } else {
        runs.push_back({x, x + 1});
      }
    }
    return runs;
  }

  // Works the echoes in order, then Esc and y end the run; gives what was
  // seen after each echo.
  std::vector<Seen> run_echoes(const std::vector<Echo>& echoes) {
    std::vector<Seen> seen(echoes.size());
    echoes_ = &echoes;
    seen_ = &seen;
    sim.probe_at(ms(50), [this] { listen(); });
    single_calls_screen();
    return seen;
  }

  // The operator's ear: the program's keying on RTS (the speaker also
  // sounds the operator's own sidetone). Once a call has ended (RTS up for
  // 300 ms) it is decoded and echoed on the hand key, 300 ms later.
  void listen() {
    const std::vector<testkit::KeyEdge> edges = rts_edges(heard_until_);
    const Nanoseconds now = sim.now();
    if (edges.empty() || edges.back().down || now - edges.back().time < ms(300)) {
      sim.probe_at(now + ms(50), [this] { listen(); });
      return;
    }
    heard_until_ = edges.back().time + 1;
    const std::string call =
        testkit::decode_edges(edges, testkit::MorseTable::international()).text;
    const std::size_t i = heard_++;
    if (i >= echoes_->size()) {
      sim.key_code_at(now + ms(100), key_escape);
      sim.probe_at(now + ms(200), [this] { asked_ = shows("End Single Calls now (y/n)"); });
      sim.key_code_at(now + ms(300), 'y');
      sim.key_code_at(now + seconds(1), ' ');  // the stopped box
      sim.probe_at(now + seconds(1) + ms(100),
                   [this] { report_ = text_at(2) + "\n" + text_at(4); });
      sim.key_code_at(now + seconds(2), ' ');  // the run's sending report
      return;
    }
    Seen& seen = (*seen_)[i];
    seen.heard = call;
    seen.at_turn = text_at(21) + "\n" + text_at(23);
    const Echo& echo = (*echoes_)[i];
    const double wpm = wpm_now() * echo.speed_share;
    const std::string text = echo.keyed.empty() ? call : echo.keyed;
    const testkit::KeyTimeline keyed =
        testkit::key_text(text, testkit::fist_keying(echo.fist, text, wpm, now + ms(300), 7 + i));
    testing::cts_key(sim, platform::ComPort::com1, keyed);
    sim.probe_at(keyed.end(), [this, &seen] {
      if (graphics_refused_) {
        figures_wait(seen);
      } else {
        chart_wait(seen, key_enter);
      }
    });
  }

  // Without the graphics: looks every 50 ms for the call's row in the
  // table; then keeps the foot line and listens again.
  void figures_wait(Seen& seen) {
    seen.table_row = text_at(6 + static_cast<int>(heard_));
    if (seen.table_row.empty()) {
      sim.probe_at(sim.now() + ms(50), [this, &seen] { figures_wait(seen); });
      return;
    }
    seen.title = text_at(23);
    listen();
  }

  // Looks every 50 ms for the chart; when it shows, keeps what it shows,
  // presses `next` (Enter: the next call) and listens again.
  void chart_wait(Seen& seen, std::uint8_t next) {
    if (sim.display_mode() != platform::DisplayMode::graphics_640x200) {
      sim.probe_at(sim.now() + ms(50), [this, &seen, next] { chart_wait(seen, next); });
      return;
    }
    seen.title = sim.graphics_row_text(1);
    for (int row = 9; row < 24; ++row) seen.lines.push_back(sim.graphics_row_text(row));
    seen.ideal_cells = strip_cells(echo_chart_ideal_row);
    seen.keyed_cells = strip_cells(echo_chart_keyed_row);
    seen.ideal_pixels = strip_pixels(echo_chart_ideal_row);
    seen.keyed_pixels = strip_pixels(echo_chart_keyed_row);
    seen.table_row = text_at(6 + static_cast<int>(heard_));
    sim.key_code_at(sim.now() + ms(200), next);
    sim.probe_at(sim.now() + ms(300), [this] { listen(); });
  }

  const std::vector<Echo>* echoes_ = nullptr;
  std::vector<Seen>* seen_ = nullptr;
  std::size_t heard_ = 0;
  bool graphics_refused_ = false;
  bool asked_ = false;
  std::string report_;  // the title and first line of the run's sending report
  Nanoseconds heard_until_ = 0;

  // The ladder's speed now, from the status line ("Speed 100 cpm 20 wpm").
  double wpm_now() const {
    const std::string status = text_at(4);
    const std::size_t at = status.find(" cpm ");
    const std::size_t from = status.rfind(' ', at - 1) + 1;
    return std::stoi(status.substr(from, at - from)) / 5.0;
  }
};

// Right, wrong, slow and heavy: each echo judged, the ladder up on a right
// one and down on a wrong one, the fist's figures said, and the run
// stopped with Esc and y keeping no score.
TEST_F(EchoLadderScreenTest, EchoesAreReadJudgedAndStepTheLadder) {
  const testkit::Fist even;
  testkit::Fist heavy;
  heavy.weight = 68;
  const std::vector<Seen> seen = run_echoes({
      {"", even, 1},
      {"K1ABD", even, 1},
      {"", even, 0.6},
      {"", heavy, 1},
  });
  const auto& results = contest_trainer.settings.best.of(contest::Mode::echo_ladder);
  EXPECT_TRUE(asked_) << "Esc asks before the run ends";
  EXPECT_NE(report_.find("E C H O   L A D D E R :  Y O U R   S E N D I N G"), std::string::npos)
      << report_;
  EXPECT_NE(report_.find("Your sending: "), std::string::npos) << report_;
  EXPECT_TRUE(results.empty()) << "a stopped run keeps no score";

  ASSERT_EQ(seen.size(), 4u);
  for (const Seen& s : seen) EXPECT_EQ(s.heard, "K1ABC");
  // Even at the call's speed: right with a near-full fist.
  EXPECT_NE(seen[0].title.find("K1ABC: keyed K1ABC, right"), std::string::npos) << seen[0].title;
  EXPECT_NE(seen[0].title.find("fist 100 %"), std::string::npos) << seen[0].title;
  EXPECT_NE(seen[0].lines[0].find("Your speed 20.0 wpm against the call's 20 wpm"),
            std::string::npos)
      << seen[0].lines[0];
  // A wrong call keyed: wrong, no points.
  EXPECT_NE(seen[1].title.find("keyed K1ABD, wrong"), std::string::npos) << seen[1].title;
  EXPECT_NE(seen[1].title.find(" 0 points"), std::string::npos) << seen[1].title;
  // Slow: right, the speed's quarter lost; the keyed strip is the longer,
  // the ideal one ends at about 60 % of it.
  EXPECT_NE(seen[2].title.find("keyed K1ABC, right"), std::string::npos) << seen[2].title;
  EXPECT_NE(seen[2].title.find("fist 81 %"), std::string::npos) << seen[2].title;
  EXPECT_NE(seen[2].lines[0].find("Your speed 12."), std::string::npos) << seen[2].lines[0];
  ASSERT_FALSE(seen[2].ideal_pixels.empty());
  ASSERT_FALSE(seen[2].keyed_pixels.empty());
  const double share = static_cast<double>(seen[2].ideal_pixels.back().to - echo_chart_left) /
                       (seen[2].keyed_pixels.back().to - echo_chart_left);
  EXPECT_NEAR(share, 0.6, 0.03);
  // Heavy: the weight said, and part of its quarter lost.
  EXPECT_NE(seen[3].title.find("keyed K1ABC, right"), std::string::npos) << seen[3].title;
  std::string heavy_lines;
  for (const std::string& line : seen[3].lines) heavy_lines += line + "\n";
  EXPECT_NE(heavy_lines.find("weight 6"), std::string::npos) << heavy_lines;
  EXPECT_EQ(seen[3].title.find("fist 100 %"), std::string::npos) << seen[3].title;

  // The table behind the chart: each call at the ladder's speed, up after
  // a right echo and down after a wrong one.
  int cpm = 100;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const std::string wpm = " " + std::to_string((cpm + 2) / 5) + " ";
    EXPECT_NE(seen[i].table_row.find(wpm), std::string::npos) << i << ": " << seen[i].table_row;
    cpm = contest::ladder_next_cpm(cpm, i != 1);
  }
}

// The chart of an even echo at the call's speed: the keyed strip under the
// ideal one, the same to the cell, as a terminal without sixel shows it.
TEST_F(EchoLadderScreenTest, TheChartDrawsTheKeyedCallUnderTheIdealKeying) {
  const std::vector<Seen> seen = run_echoes({{"", testkit::Fist{}, 1}});
  ASSERT_EQ(seen.size(), 1u);
  const Seen& s = seen[0];
  // Eighteen marks in each strip, the keyed ones where the ideal ones are
  // within the key's measuring (a key sample) and the scale's rounding.
  ASSERT_EQ(s.ideal_pixels.size(), 18u);
  ASSERT_EQ(s.keyed_pixels.size(), 18u);
  for (std::size_t i = 0; i < 18; ++i) {
    EXPECT_NEAR(s.keyed_pixels[i].from, s.ideal_pixels[i].from, 2) << i;
    EXPECT_NEAR(s.keyed_pixels[i].to, s.ideal_pixels[i].to, 2) << i;
  }
  EXPECT_EQ(s.ideal_pixels.front().from, echo_chart_left);
  // As the cells show them: K 1 A B C, dash dot dash, dot and four dashes...
  EXPECT_EQ(s.ideal_cells,
            "███▍▌▋▊███▏  ▌▋▊███▏▎██▋▊███▏▎██▋   █▏▎██▋   ███▍▌▋▊▉ █▏  ▋███ ▏▎▍██▊▉█\n"
            "    i i      i i    i   i    i        i          i i      i    i i   i");
  EXPECT_EQ(s.keyed_cells,
            "███▌▋▋▉███▎  ▋▊▉███▎▍██▊▉███▎▍██▊   ▏▎▍██▊   ▏██▌▋▊▉█ ▏▎  ▋███ ▏▎▍██▊▉█\n"
            "    i i      i i    i   i    i      i i      i   i i  i   i    i i   i");
}

// A call of dots alone has no dash:dot ratio to judge: an even echo keeps
// the whole mark.
TEST_F(EchoLadderScreenTest, ACallOfDotsAloneLosesNothingForTheRatio) {
  calls_write({"EH5"});
  trainer_files.callbook.reset();
  contest_callbook_load();
  const std::vector<Seen> seen = run_echoes({{"", testkit::Fist{}, 1}});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].title.find("EH5: keyed EH5, right   fist 100 %"), std::string::npos)
      << seen[0].title;
}

// Where the graphics cannot be shown, the echo's figures go on the foot
// line and the next call comes without a key.
TEST_F(EchoLadderScreenTest, WithoutGraphicsTheFiguresGoOnTheFootLine) {
  sim.graphics_refused_set(true);
  graphics_refused_ = true;
  const std::vector<Seen> seen = run_echoes({{"", testkit::Fist{}, 1}, {"", testkit::Fist{}, 1}});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "  K1ABC: right  fist 100 %  20.0 wpm  dash:dot 3.0  weight 50  500 pts")
      << seen[0].title;
  EXPECT_NE(seen[1].table_row.find("100%"), std::string::npos) << seen[1].table_row;
  // The next call's turn: said on the keys' row, the last figures kept.
  EXPECT_NE(seen[1].at_turn.find("Your turn: key the call back."), std::string::npos)
      << seen[1].at_turn;
  EXPECT_NE(seen[1].at_turn.find("K1ABC: right  fist 100 %"), std::string::npos) << seen[1].at_turn;
  EXPECT_TRUE(sim.events_of(platform::SimEventKind::pixel).empty());
}

}  // namespace
}  // namespace beeplo
