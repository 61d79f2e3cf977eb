// Single Calls on the simulated machine: an operator who copies by ear
// (the test kit's decoder on the speaker's keying) works whole runs.
#include "contest/single_calls_screen.h"

#include <map>

#include "contest/contest_screen_test.h"
#include "contest/contest_trainer_state.h"
#include "contest/model/morse_timing.h"
#include "contest/model/single_calls.h"
#include "contest/trainer_storage.h"
#include "morse/keying.h"
#include "morse/own_keyer.h"
#include "screen/keyboard.h"
#include "settings/trainer_files.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;
using testing::seconds;

constexpr std::uint8_t bright = 0x0F;
constexpr char f6 = static_cast<char>(key_f1 + 5);
constexpr char f8 = static_cast<char>(key_f1 + 7);

const std::vector<std::string> calls = {"K1ABC", "DL2XYZ",   "JA1ZZZ", "G4ABC",
                                        "VK2AB", "DL1ABC/P", "W9XX"};

class SingleCallsTest : public testing::ContestScreenTest {
 protected:
  SingleCallsTest() {
    calls_write(calls);
    trainer_file_write("version = 1\n[contest]\ncall = DL1ABC\nstart_wpm = 30\n");
    contest_settings_load();
    contest_callbook_load();
  }
  // The row of the table (0-based) that shows call n (from 1), while no
  // more than 13 calls are done.
  static int row_of(int n) { return 6 + n; }
  static constexpr int status_row = 4;

  // One call asked again with `again` (F6 or F8): keyed once more, its
  // points halved; a second repeat is refused.
  void repeat_run(char again) {
    calls_write({"JA1ZZZ"});
    trainer_files.callbook.reset();
    contest_callbook_load();
    std::string shown;
    operator_listens(0, seconds(60), [&](const std::string& call, int index) {
      switch (index) {
        case 0:
          return std::string(1, again);  // again, please
        case 1:
          // Heard twice now; a second repeat is refused.
          return std::string(1, again) + call + "\r";
        default:
          sim.probe_at(sim.now() + ms(10), [&] { shown = text_at(row_of(1)); });
          sim.key_code_at(sim.now() + ms(100), key_escape);
          sim.key_code_at(sim.now() + ms(200), 'y');
          sim.key_code_at(sim.now() + seconds(1), ' ');
          return std::string();
      }
    });
    single_calls_screen();
    const std::vector<testkit::KeyEdge> speaker = speaker_edges();
    const std::size_t per_call = 2 * keyed_marks("JA1ZZZ", contest::unit_ns_at_cpm(150)).size();
    EXPECT_EQ(speaker.size(), 3 * per_call) << "twice the first call, then the second";
    const int half = contest::ladder_points("JA1ZZZ", 150, true);
    EXPECT_EQ(half, contest::ladder_points("JA1ZZZ", 150, false) / 2);
    EXPECT_NE(shown.find(std::to_string(half) + "r"), std::string::npos) << shown;
    EXPECT_TRUE(contest_trainer.settings.best.of(contest::Mode::single_calls).empty())
        << "a stopped run keeps no score";
  }
};

// Each call is keyed at the speed the ladder stands at, on the speaker and
// RTS together; right copies climb, wrong ones descend; the points and the
// score follow the ladder; the end enters the best scores.
TEST_F(SingleCallsTest, AWholeRunCopiedByEarClimbsAndDescendsTheLadderAndScores) {
  std::vector<std::string> heard;
  std::vector<Nanoseconds> heard_at;
  std::string end_status;
  std::string end_box;
  operator_listens(0, seconds(400), [&](const std::string& call, int index) {
    heard.push_back(call);
    heard_at.push_back(sim.now());
    if (index == contest::ladder_run_calls - 1) {
      sim.probe_at(sim.now() + ms(500), [&] {
        end_status = text_at(status_row);
        for (int row = 9; row < 14; ++row) end_box += text_at(row) + "\n";
      });
      // The end's two windows wait for a key each.
      sim.key_code_at(sim.now() + seconds(1), ' ');
      sim.key_code_at(sim.now() + seconds(2), key_escape);
    }
    return (index % 5 == 4 ? call + "X" : call) + "\r";
  });
  std::map<int, std::string> rows;
  sim.probe_at(seconds(20), [&] {
    for (int n = 1; n <= 3; ++n) rows[n] = text_at(row_of(n));
  });
  single_calls_screen();

  ASSERT_EQ(heard.size(), static_cast<std::size_t>(contest::ladder_run_calls));
  const auto& results = contest_trainer.settings.best.of(contest::Mode::single_calls);
  ASSERT_EQ(results.size(), 1u);
  // The ladder as it should have gone, from 30 wpm.
  int cpm = 150;
  int score = 0;
  int top = 0;
  const std::vector<testkit::KeyEdge> speaker = speaker_edges();
  EXPECT_EQ(rts_edges(), speaker) << "RTS keys with the speaker";
  std::size_t edge = 0;
  for (int i = 0; i < contest::ladder_run_calls; ++i) {
    const bool right = i % 5 != 4;
    const std::string& call = heard[static_cast<std::size_t>(i)];
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    // The keying is the call's at the ladder's speed, to the nanosecond.
    const std::vector<platform::SignalMark> marks = keyed_marks(call, contest::unit_ns_at_cpm(cpm));
    ASSERT_LE(edge + 2 * marks.size(), speaker.size());
    const Nanoseconds start = speaker[edge].time;
    for (const platform::SignalMark& mark : marks) {
      EXPECT_EQ(speaker[edge].time - start, mark.down) << call;
      EXPECT_EQ(speaker[edge + 1].time - start, mark.up) << call;
      edge += 2;
    }
    if (right) {
      score += contest::ladder_points(call, cpm, false);
      top = std::max(top, cpm);
    }
    cpm = contest::ladder_next_cpm(cpm, right);
  }
  EXPECT_EQ(results[0].score, score);
  EXPECT_EQ(results[0].speed_cpm, top);
  // The top speed in cpm and wpm, the same on the status line and in the
  // end box.
  const std::string top_text =
      std::to_string(top) + " cpm " + std::to_string((top + 2) / 5) + " wpm";
  EXPECT_NE(end_status.find("Top " + top_text), std::string::npos) << end_status;
  EXPECT_NE(end_box.find("top speed " + top_text), std::string::npos) << end_box;
  EXPECT_EQ(results[0].date, 1'766'534'400);
  EXPECT_NE(trainer_file_text().find("[contest.best.single_calls]\n1 = " + std::to_string(score)),
            std::string::npos)
      << trainer_file_text();
  // The table as it stood after the first three calls: number, sent,
  // copied, no errors, the speed, the points, the country.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[1].starts_with("    1 " + heard[0])) << rows[1];
  EXPECT_NE(rows[1].find(" 30 "), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(std::to_string(contest::ladder_points(heard[0], 150, false))),
            std::string::npos)
      << rows[1];
}

TEST_F(SingleCallsTest, F8RepeatsTheCallOnceAndHalvesItsPoints) { repeat_run(f8); }
TEST_F(SingleCallsTest, F6RepeatsAsF8Does) { repeat_run(f6); }

// Esc asks before the run ends: n goes on with the run (the call is there
// to be copied), y ends it without a score.
TEST_F(SingleCallsTest, EscAsksBeforeEndingTheRun) {
  std::vector<std::string> asked;
  bool stopped = false;
  operator_listens(0, seconds(60), [&](const std::string& call, int index) {
    sim.probe_at(sim.now() + ms(60), [&] {
      asked.push_back(shows("End Single Calls now (y/n)") ? "asked" : "not asked");
    });
    if (index == 0) return std::string(1, static_cast<char>(key_escape)) + "n" + call + "\r";
    sim.probe_at(sim.now() + ms(500), [&] {
      stopped = shows("SINGLE CALLS STOPPED") && shows("after 1 call") && !shows("after 1 calls");
    });
    sim.key_code_at(sim.now() + seconds(1), ' ');
    return std::string(1, static_cast<char>(key_escape)) + "y";
  });
  single_calls_screen();
  EXPECT_EQ(asked, (std::vector<std::string>{"asked", "asked"}));
  EXPECT_TRUE(stopped) << "stopped after the first call, copied after the n";
  EXPECT_TRUE(contest_trainer.settings.best.of(contest::Mode::single_calls).empty());
}

// A fixed speed keys every call at the start speed and keeps the run out
// of the best scores.
TEST_F(SingleCallsTest, AFixedSpeedKeysEveryCallAtTheStartSpeedAndKeepsNoBestScore) {
  contest_trainer.settings.contest.fixed_speed = true;
  std::vector<std::string> heard;
  std::string status;
  std::string end_box;
  operator_listens(0, seconds(400), [&](const std::string& call, int index) {
    heard.push_back(call);
    if (index == 1) status = text_at(status_row);
    if (index == contest::ladder_run_calls - 1) {
      sim.probe_at(sim.now() + ms(500), [&] {
        for (int row = 9; row < 14; ++row) end_box += text_at(row) + "\n";
      });
      sim.key_code_at(sim.now() + seconds(1), ' ');
      sim.key_code_at(sim.now() + seconds(2), key_escape);
    }
    return call + "\r";
  });
  single_calls_screen();
  ASSERT_EQ(heard.size(), static_cast<std::size_t>(contest::ladder_run_calls));
  EXPECT_NE(status.find("Fixed 150 cpm 30 wpm"), std::string::npos) << status;
  // Every call keyed at 150 cpm, right copies or not.
  const std::vector<testkit::KeyEdge> speaker = speaker_edges();
  std::size_t edge = 0;
  for (const std::string& call : heard) {
    const auto marks = keyed_marks(call, contest::unit_ns_at_cpm(150));
    ASSERT_LE(edge + 2 * marks.size(), speaker.size());
    EXPECT_EQ(speaker[edge + 2 * marks.size() - 1].time - speaker[edge].time, marks.back().up)
        << call;
    edge += 2 * marks.size();
  }
  EXPECT_NE(end_box.find("Fixed speed: kept out of the best scores"), std::string::npos) << end_box;
  EXPECT_TRUE(contest_trainer.settings.best.of(contest::Mode::single_calls).empty());
}

TEST_F(SingleCallsTest, ErrorsAreMarkedInTheCopyAndTheCountryIsShown) {
  calls_write({"K1ABC"});
  trainer_files.callbook.reset();
  contest_callbook_load();
  std::vector<std::string> shown;
  std::vector<std::vector<std::uint8_t>> attributes;
  const std::vector<std::string> copies = {"K1ABD", "K1AC", "K1ABCC", "K1ABC"};
  operator_listens(0, seconds(60), [&](const std::string&, int index) {
    if (index > 0) {
      const int row = row_of(index);
      shown.push_back(text_at(row));
      std::vector<std::uint8_t> a;
      for (int column = 21; column < 27; ++column) a.push_back(sim.cell(row, column).attribute);
      attributes.push_back(a);
    }
    if (index == static_cast<int>(copies.size())) {
      sim.key_code_at(sim.now() + ms(100), key_escape);
      sim.key_code_at(sim.now() + ms(200), 'y');
      sim.key_code_at(sim.now() + seconds(1), ' ');
      return std::string();
    }
    return copies[static_cast<std::size_t>(index)] + "\r";
  });
  single_calls_screen();
  ASSERT_EQ(shown.size(), 4u);
  const std::uint8_t n = 0x07;
  const std::uint8_t b = bright;
  // K1ABD for K1ABC: the D wrong.
  EXPECT_EQ(shown[0].substr(19, 6), "K1ABD ");
  EXPECT_EQ(attributes[0], (std::vector<std::uint8_t>{n, n, n, n, b, n}));
  // K1AC: the B missing, shown as '-'.
  EXPECT_EQ(shown[1].substr(19, 6), "K1A-C ");
  EXPECT_EQ(attributes[1], (std::vector<std::uint8_t>{n, n, n, b, n, n}));
  // K1ABCC: one C too many.
  EXPECT_EQ(shown[2].substr(19, 6), "K1ABCC");
  EXPECT_EQ(attributes[2][5], b);
  // Right: nothing marked, no error count.
  EXPECT_EQ(attributes[3], (std::vector<std::uint8_t>(6, n)));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(shown[i].find("United States of America NA"), std::string::npos) << shown[i];
    EXPECT_EQ(shown[i].substr(6, 5), "K1ABC") << shown[i];
  }
  EXPECT_NE(shown[0].find("   1 "), std::string::npos) << "one error: " << shown[0];
}

}  // namespace
}  // namespace beeplo
