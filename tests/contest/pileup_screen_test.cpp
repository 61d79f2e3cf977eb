// The Pile-Up on the simulated machine: an operator who listens to the
// stations' signals (decoding each with the test kit) and works them with
// the keys; checked on the recorded signals and the screen.
#include "contest/pileup_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "contest/contest_menu.h"
#include "contest/contest_screen_test.h"
#include "contest/contest_trainer_state.h"
#include "contest/model/morse_timing.h"
#include "contest/trainer_storage.h"
#include "morse/keying.h"
#include "morse/own_keyer.h"
#include "screen/keyboard.h"
#include "settings/settings.h"
#include "settings/trainer_files.h"
#include "support/cts_keying.h"
#include "support/signal_text.h"
#include "testkit/morse_decoder.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;
using testing::seconds;

constexpr double sidetone_hz = 1193182.0 / 1331;

const std::vector<std::string> calls = {"K1ABC", "DL2XYZ", "JA1ZZZ", "G4ABC",    "VK2AB",
                                        "OH2BH", "W9XX",   "UA3AA",  "EA8/DK1A", "ZS6ABC",
                                        "PY2AA", "LU1XX",  "VE3ZZ",  "I2ABC",    "SM5AAA"};

std::string upper_to_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

using testing::text_of;

class PileupScreenTest : public testing::ContestScreenTest {
 protected:
  PileupScreenTest() {
    calls_write(calls);
    trainer_file_write(
        "version = 1\n[contest]\ncall = DL1ABC\nstart_wpm = 40\nrun_minutes = 1\nactivity = 2\n"
        "noise = 3\nfading = no\nqrm = no\nflutter = no\nlids = no\n");
    contest_settings_load();
    contest_callbook_load();
  }

  // Types key codes 40 ms apart from a time on; the time after the last.
  Nanoseconds keys_at(Nanoseconds t, const std::string& keys) {
    for (const char c : keys) {
      t += ms(40);
      sim.key_code_at(t, static_cast<std::uint8_t>(c));
    }
    return t;
  }

  // An operator who works the pile-up by ear for the minute of the run:
  // F1 at `f1_at`, then each time the first caller heard, its call and
  // Enter, its exchange typed as heard (the cursor is there) and Enter. The
  // calls logged, in order, filled as the run goes.
  std::shared_ptr<std::vector<std::string>> work_by_ear(Nanoseconds f1_at) {
    struct Operator {
      enum class Step { calling, exchange } step = Step::calling;
      Nanoseconds since = 0;       // signals starting from then on are heard
      Nanoseconds busy_until = 0;  // the operator types until then
      double worked_hz = 0;
      std::size_t seen = 0;
      std::string worked_call;
    };
    auto op = std::make_shared<Operator>();
    auto logged = std::make_shared<std::vector<std::string>>();
    op->since = f1_at;
    sim.key_code_at(f1_at, key_f1);
    watch(f1_at + ms(100), seconds(60), [this, op, logged] {
      const Nanoseconds now = sim.now();
      const auto& signals = sim.signals();
      if (now < op->busy_until) return;
      for (; op->seen < signals.size(); ++op->seen) {
        const platform::KeyedSignal& s = signals[op->seen];
        if (s.start < op->since) continue;
        if (s.end() + ms(250) > now) return;  // still to be heard out
        const std::string text = text_of(s);
        if (op->step == Operator::Step::calling) {
          // The first caller heard: its call (sent once or twice).
          op->worked_call = text.substr(0, text.find(' '));
          op->worked_hz = s.frequency_hz;
          op->busy_until = keys_at(now, op->worked_call + "\r") + ms(100);
          op->step = Operator::Step::exchange;
          op->since = op->busy_until;
          ++op->seen;
          return;
        }
        if (s.frequency_hz != op->worked_hz) continue;
        // The station worked: "5NN 12" or "599 12" (after its call, when it
        // repeats it).
        std::size_t report = text.find("5NN ");
        if (report == std::string::npos) report = text.find("599 ");
        if (report == std::string::npos) continue;
        // Enter moved the cursor to the exchange: typed there, Enter logs.
        op->busy_until = keys_at(now, text.substr(report) + "\r") + ms(100);
        logged->push_back(op->worked_call);
        op->step = Operator::Step::calling;
        op->since = op->busy_until;
        ++op->seen;
        return;
      }
    });
    return logged;
  }

  // The Pile-Up on the hand key at 30 wpm, two callers on a quiet band.
  void hand_key_settings() {
    trainer_file_write(
        "version = 1\n[contest]\ncall = DL1ABC\nstart_wpm = 30\nrun_minutes = 1\nactivity = 2\n"
        "noise = 0\nfading = no\nqrm = no\nflutter = no\nlids = no\nhand_key = yes\n");
    contest_trainer.settings_loaded = false;
    trainer_files.loaded = false;
    contest_settings_load();
  }

  // A text keyed on CTS at 30 wpm from `at` by a hand of `jitter`, its
  // word gaps `word_gap_units` long; the time its last element ends.
  Nanoseconds key_on_cts(Nanoseconds at, const std::string& text, double jitter,
                         double word_gap_units = 7) {
    testkit::Keying keying;
    keying.wpm = 30;
    keying.start = at;
    keying.element_jitter = keying.gap_jitter = jitter;
    keying.word_gap_units = word_gap_units;
    const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
    return testing::cts_key(sim, platform::ComPort::com1, timeline);
  }

  // Every `period` until `until`, `look` sees the signals scheduled so far.
  void watch(Nanoseconds from, Nanoseconds until, std::function<void()> look) {
    sim.probe_at(from, [this, until, look] {
      look();
      if (sim.now() + ms(100) < until) watch(sim.now() + ms(100), until, look);
    });
  }
};

// A whole run of a minute: CQ, then each time the first caller's call with
// the exchange, the station's exchange copied, TU and logged; the log is
// checked at the end and the score kept.
TEST_F(PileupScreenTest, AWholeRunWorkedByEarLogsItsQsosAndChecksThem) {
  const Nanoseconds f1_at = seconds(1);
  const auto logged = work_by_ear(f1_at);
  const std::vector<std::string>& logged_calls = *logged;
  std::vector<std::string> log_rows;
  sim.probe_at(seconds(59), [&] {
    for (int row = 7; row < 17; ++row) log_rows.push_back(text_at(row));
  });
  sim.key_code_at(seconds(63), ' ');  // the checked log: back
  pileup_screen();

  ASSERT_GE(logged_calls.size(), 3u) << "a QSO every 10 to 20 seconds";
  // The log on the screen, as typed.
  for (std::size_t i = 0; i < logged_calls.size() && i < 10; ++i) {
    EXPECT_NE(log_rows[i].find(logged_calls[i]), std::string::npos) << log_rows[i];
    EXPECT_NE(log_rows[i].find("5NN " + contest::serial_text(static_cast<int>(i) + 1)),
              std::string::npos)
        << log_rows[i];
  }
  // The stations: at their pitches within the spread around the sidetone,
  // each callers' pitch its own.
  std::set<long> pitches;
  for (const platform::KeyedSignal& s : sim.signals()) {
    EXPECT_LE(std::abs(s.frequency_hz - sidetone_hz), 300.5);
    EXPECT_LE(s.level_db, 0);
    pitches.insert(std::lround(s.frequency_hz));
  }
  EXPECT_GE(pitches.size(), logged_calls.size());
  // The band noise from the start, and all of it silent at the end.
  const auto noise = sim.events_of(platform::SimEventKind::band_noise);
  ASSERT_EQ(noise.size(), 2u);
  EXPECT_EQ(noise[0].value, 1);
  EXPECT_EQ(noise[0].y, -2400);
  EXPECT_EQ(noise[1].value, 0);
  EXPECT_GE(noise[1].time, seconds(60.5));
  EXPECT_EQ(sim.events_of(platform::SimEventKind::signals_silenced).size(), 1u);
  // The operator's CQ keyed on the speaker and RTS as the model times it.
  const std::vector<testkit::KeyEdge> speaker = speaker_edges(f1_at);
  const auto cq = keyed_marks("CQ DL1ABC TEST", contest::unit_ns_at_wpm(40));
  ASSERT_GE(speaker.size(), 2 * cq.size());
  for (std::size_t i = 0; i < cq.size(); ++i) {
    EXPECT_EQ(speaker[2 * i].time - speaker[0].time, cq[i].down);
    EXPECT_EQ(speaker[2 * i + 1].time - speaker[0].time, cq[i].up);
  }
  EXPECT_EQ(rts_edges(f1_at), speaker);
  // The checked log: every QSO good, the score kept.
  const auto& best = contest_trainer.settings.best.of(contest::Mode::pile_up);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].score, static_cast<int>(logged_calls.size()));
  EXPECT_TRUE(shows("good " + std::to_string(logged_calls.size()) + "   wrong call 0"))
      << text_at(4);
  EXPECT_TRUE(shows("best scores: place 1"));
}

// A CQ WPX and a CQ WW run worked by ear end with a score that can be
// checked by hand from the log shown: the QSO points of the rows, less the
// penalty, times the multipliers; in CQ WW the operator sends his zone.
class PileupContestTest : public PileupScreenTest,
                          public ::testing::WithParamInterface<contest::ContestKind> {};

TEST_P(PileupContestTest, ARunEndsWithAScoreThatAddsUpFromTheLogShown) {
  const contest::ContestKind kind = GetParam();
  contest_trainer.settings.contest.contest = kind;
  const auto logged = work_by_ear(seconds(1));
  std::vector<std::string> log_rows;
  sim.probe_at(seconds(59), [&] {
    for (int row = 7; row < 17; ++row) log_rows.push_back(text_at(row));
  });
  std::vector<std::string> check_rows;
  sim.probe_at(seconds(62), [&] {
    for (int row = 4; row < 22; ++row) check_rows.push_back(text_at(row));
  });
  sim.key_code_at(seconds(63), ' ');
  pileup_screen();

  ASSERT_GE(logged->size(), 3u);
  ASSERT_EQ(check_rows.size(), 18u);
  // The sent exchange: the serial, or in CQ WW DL1ABC's zone, 14.
  EXPECT_NE(log_rows[1].find(kind == contest::ContestKind::cqww ? "5NN 14 " : "5NN 002"),
            std::string::npos)
      << log_rows[1];
  // The rows' points (under "Pts") add up.
  int points = 0;
  for (std::size_t i = 0; i < logged->size() && i < 13; ++i) {
    points += std::stoi(check_rows[4 + i].substr(36, 5));
  }
  const std::string& how = check_rows[2];
  int score = 0;
  int shown_points = 0;
  int multipliers = 0;
  ASSERT_EQ(std::sscanf(how.c_str(), " Score %d = %d points x %d mult.", &score, &shown_points,
                        &multipliers),
            3)
      << how;
  EXPECT_EQ(shown_points, points) << how;
  EXPECT_GT(multipliers, 0);
  EXPECT_EQ(score, points * multipliers);
  const contest::Mode mode =
      kind == contest::ContestKind::wpx ? contest::Mode::pile_up_wpx : contest::Mode::pile_up_cqww;
  const auto& best = contest_trainer.settings.best.of(mode);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].score, score);
  EXPECT_TRUE(contest_trainer.settings.best.of(contest::Mode::pile_up).empty());
}

INSTANTIATE_TEST_SUITE_P(Contests, PileupContestTest,
                         ::testing::Values(contest::ContestKind::wpx, contest::ContestKind::cqww),
                         [](const auto& test) {
                           return std::string(contest::contest_key(test.param));
                         });

// CQ WW sends the operator's zone: for a call the country list does not
// know it is asked as the run starts; without one there is no run, and it
// says why; a zone typed is sent and kept.
TEST_F(PileupScreenTest, InCqWwAZoneTheListLacksIsAskedAndSent) {
  contest_trainer.settings.contest.contest = contest::ContestKind::cqww;
  contest_trainer.settings.contest.call = "QQ1ABC";
  ASSERT_EQ(operator_cq_zone(), 0) << "QQ1ABC has no country";
  // Nothing typed: no run.
  bool asked = false;
  bool said = false;
  sim.probe_at(ms(400), [&] { asked = shows("Your CQ zone for CQ WW (the list lacks it):"); });
  keys_at(ms(500), "\r");
  sim.probe_at(ms(800), [&] { said = shows("CQ WW SENDS YOUR CQ ZONE"); });
  keys_at(ms(900), " ");
  pileup_screen();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(said);
  EXPECT_FALSE(shows("P I L E - U P")) << "no run without a zone";
  EXPECT_EQ(contest_trainer.settings.contest.zone, 0);
  // A zone out of range refused, then one taken and sent.
  std::string refused;
  std::string sent;
  keys_at(seconds(2), "41\r");
  sim.probe_at(seconds(2.5), [&] { refused = text_at(12, 17, 44); });
  keys_at(seconds(3), "7\r");
  keys_at(seconds(4), "k1abc\r");
  sim.probe_at(seconds(4.5), [&] { sent = text_at(18); });
  sim.key_code_at(seconds(12), key_escape);
  sim.key_code_at(seconds(12.5), 'y');
  sim.key_code_at(seconds(14), ' ');
  pileup_screen();
  EXPECT_EQ(refused, "That is not a zone: a number 1 to 40");
  EXPECT_NE(sent.find("K1ABC 5NN 7"), std::string::npos) << sent;
  EXPECT_EQ(contest_trainer.settings.contest.zone, 7);
  EXPECT_NE(trainer_file_text().find("zone = 7\n"), std::string::npos) << trainer_file_text();
}

// The logger's keys: Enter sends call and exchange and moves the cursor to
// the exchange, where Enter sends TU and logs; a call in the log is marked
// DUPE as it is typed; each wipe key clears both fields.
TEST_F(PileupScreenTest, EnterMovesToTheExchangeAndLogsAndTheWipeKeysClear) {
  constexpr int fields = 21;  // 0-based rows
  constexpr int info = 17;
  constexpr int first_log = 7;
  const struct {
    const char* name;
    std::uint8_t key;
  } wipes[] = {{"Alt-W", key_alt_w}, {"F11", key_f11}, {"Ctrl-W", key_ctrl_w}};
  Nanoseconds t = keys_at(seconds(1), "k1abc\r");
  std::string call_then;
  std::string sent_then;
  sim.probe_at(t + ms(20), [&] { sent_then = text_at(18); });
  t = keys_at(t + seconds(3), "123");
  sim.probe_at(t + ms(20), [&] { call_then = text_at(fields); });
  t = keys_at(t, "\r");
  std::string logged;
  std::string dupe;
  sim.probe_at(t + ms(20), [&] { logged = text_at(first_log); });
  std::string score;
  sim.probe_at(t + ms(20), [&] { score = text_at(5); });
  t = keys_at(t + seconds(2), "k1abc");
  sim.probe_at(t + ms(20), [&] { dupe = text_at(info); });
  std::vector<std::string> after_wipe;
  for (const auto& wipe : wipes) {
    t = keys_at(t, "k1abd 77");
    sim.key_code_at(t + ms(40), wipe.key);
    t += ms(80);
    sim.probe_at(t, [&] { after_wipe.push_back(text_at(fields) + "|" + text_at(info)); });
    t = keys_at(t, "k1abc");
  }
  sim.key_code_at(seconds(20), key_escape);
  sim.key_code_at(seconds(20.5), 'y');
  sim.key_code_at(seconds(22), ' ');
  pileup_screen();

  EXPECT_NE(sent_then.find("K1ABC 5NN 001"), std::string::npos) << sent_then;
  EXPECT_NE(call_then.find("Call: K1ABC "), std::string::npos) << call_then;
  EXPECT_NE(call_then.find("Exchange:  123"), std::string::npos)
      << "the number typed went into the exchange: " << call_then;
  EXPECT_NE(logged.find("K1ABC"), std::string::npos) << logged;
  EXPECT_NE(logged.find("5NN 001"), std::string::npos) << logged;
  EXPECT_NE(logged.find("123"), std::string::npos) << logged;
  EXPECT_NE(dupe.find("DUPE"), std::string::npos) << dupe;
  // The typed call's country once complete, and the logged call's.
  EXPECT_NE(dupe.find("United States"), std::string::npos) << dupe;
  EXPECT_NE(dupe.find("NA  zone 5"), std::string::npos) << dupe;
  EXPECT_NE(logged.find("United States"), std::string::npos) << logged;
  EXPECT_TRUE(logged.ends_with("NA")) << logged;
  // The score as logged, live.
  EXPECT_EQ(score, "  RST + serial    QSOs 1    Points 1    Score 1") << score;
  ASSERT_EQ(after_wipe.size(), std::size(wipes));
  for (std::size_t i = 0; i < after_wipe.size(); ++i) {
    EXPECT_EQ(after_wipe[i], "  Call:                     Exchange:|") << wipes[i].name;
  }
}

// A call one character off is answered with the real call, so that it can
// be corrected; a call like none of theirs is not answered.
TEST_F(PileupScreenTest, TheStationsAnswerANearlyRightCallAndIgnoreAWrongOne) {
  sim.key_code_at(seconds(1), key_f1);
  std::string real;
  std::string answer;
  Nanoseconds wrong_sent = 0;
  Nanoseconds nearly_sent = 0;
  bool answered_wrong = false;
  int phase = 0;
  std::size_t seen = 0;
  watch(seconds(1.1), seconds(30), [&] {
    const Nanoseconds now = sim.now();
    const auto& signals = sim.signals();
    for (; seen < signals.size(); ++seen) {
      const platform::KeyedSignal& s = signals[seen];
      if (s.end() + ms(250) > now) return;
      const std::string text = text_of(s);
      if (phase == 0 && s.start > seconds(1)) {
        real = text.substr(0, text.find(' '));
        std::string nearly = real;
        nearly.back() = nearly.back() == 'Q' ? 'X' : 'Q';
        nearly_sent = keys_at(now, nearly + "\r");
        phase = 1;
      } else if (phase == 1 && s.start > nearly_sent &&
                 (text.find("5NN") != std::string::npos || text.find("599") != std::string::npos)) {
        answer = text;
        // Now a call nobody has, with the exchange (F5 then F2).
        const Nanoseconds t = keys_at(now, std::string(1, '\b') + std::string(10, '\b') + "ZZ9ZZZ" +
                                               std::string(1, static_cast<char>(key_f1 + 4)));
        wrong_sent = t;
        phase = 2;
      } else if (phase == 2 && wrong_sent != 0 && s.start > wrong_sent &&
                 s.start < wrong_sent + seconds(1.4)) {
        answered_wrong = true;
      }
    }
  });
  sim.key_code_at(seconds(30), key_escape);
  sim.key_code_at(seconds(30.5), 'y');
  sim.key_code_at(seconds(32), ' ');
  pileup_screen();
  ASSERT_FALSE(real.empty());
  EXPECT_TRUE(answer.starts_with(real + " ")) << "the real call for the correction: " << answer;
  EXPECT_EQ(phase, 2);
  EXPECT_FALSE(answered_wrong);
  EXPECT_TRUE(shows("ended early: no best score"));
  EXPECT_TRUE(contest_trainer.settings.best.of(contest::Mode::pile_up).empty());
}

// On the hand key the loop looks at the key often enough to take an over's
// first element whole: a dot keyed between two timer ticks, over before the
// next one, is not lost.
TEST_F(PileupScreenTest, TheFirstDotOfAKeyedOverIsTakenWhole) {
  hand_key_settings();
  testkit::Keying keying;
  keying.wpm = 30;              // a dot of 40 ms
  keying.start = seconds(1.0);  // ticks at 988.6 and 1043.6 ms
  const testkit::KeyTimeline timeline = testkit::key_text("E TEST", keying);
  testing::cts_key(sim, platform::ComPort::com1, timeline);
  std::string shown;
  sim.probe_at(timeline.end() + ms(300), [&] { shown = text_at(19, 10); });
  sim.key_code_at(seconds(3), key_escape);
  sim.key_code_at(seconds(3.2), 'y');
  sim.key_code_at(seconds(4), ' ');
  sim.key_code_at(seconds(4.5), ' ');  // the sending report: back
  pileup_screen();
  EXPECT_EQ(shown.substr(0, 6), "e test") << shown;
}

// Keys typed while the operator keys an over reach the Call field at once
// and in order, drawn while the over goes on: eighteen of them, more than
// the keyboard's buffer holds, with backspaces among them.
TEST_F(PileupScreenTest, KeysTypedDuringAKeyedOverArriveAtOnceAndInOrder) {
  hand_key_settings();
  const Nanoseconds over_end = key_on_cts(seconds(1), "CQ DL1ABC TEST CQ DL1ABC TEST", 0.05);
  std::string keys = "EA8/DK1A";
  keys += std::string(4, static_cast<char>(key_backspace));
  keys += "K1AXYZ";
  // 200 ms apart: a key is taken between two elements (the longest, a
  // dash and the gap after it, is 160 ms at 30 wpm).
  Nanoseconds t = seconds(2);
  std::vector<std::string> fields;  // the Call field after each key
  for (const char c : keys) {
    sim.key_code_at(t += ms(200), static_cast<std::uint8_t>(c));
    sim.probe_at(t + ms(190), [&] {
      const std::string row = text_at(21, 0);
      const std::size_t at = row.find("Call: ");
      fields.push_back(at == std::string::npos ? row : row.substr(at + 6));
    });
  }
  ASSERT_LT(t + ms(500), over_end) << "the keys are typed within the over";
  sim.key_code_at(over_end + seconds(3), key_escape);
  sim.key_code_at(over_end + seconds(3.2), 'y');
  sim.key_code_at(over_end + seconds(4), ' ');
  sim.key_code_at(over_end + seconds(4.5), ' ');  // the sending report: back
  pileup_screen();
  std::vector<std::string> expected;
  std::string field;
  for (const char c : keys) {
    if (c == static_cast<char>(key_backspace)) {
      field.pop_back();
    } else {
      field += c;
    }
    expected.push_back(field);
  }
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_TRUE(fields[i].starts_with(expected[i]) &&
                (fields[i].size() == expected[i].size() || fields[i][expected[i].size()] == ' '))
        << "after key " << i << ": " << fields[i] << " (" << expected[i] << ")";
  }
}

// The hand key's adapter unplugged in the middle of an over, the key
// down: the port reads absent, which ends the element as the key up would,
// and Escape asks to end the run within a second.
TEST_F(PileupScreenTest, AnAdapterUnpluggedInAnOverLeavesEscapeWorking) {
  hand_key_settings();
  sim.cts_at(platform::ComPort::com1, seconds(1), true);  // held down
  sim.probe_at(seconds(2), [&] { sim.port_absent_set(platform::ComPort::com1, true); });
  sim.key_code_at(seconds(2.5), key_escape);
  bool asked = false;
  sim.probe_at(seconds(3.4), [&] { asked = shows("End the Pile-Up now (y/n)"); });
  sim.key_code_at(seconds(3.5), 'y');
  sim.key_code_at(seconds(5), ' ');
  sim.key_code_at(seconds(5.5), ' ');  // the sending report: back
  pileup_screen();
  EXPECT_TRUE(asked) << "Escape within a second";
  EXPECT_LT(sim.now(), seconds(6));
  EXPECT_FALSE(sim.speaker_on());
}

// On the hand key: the operator's overs keyed on CTS are decoded by the
// receiver in automatic speed, shown as they come, and worked by the
// stations as the function keys' messages are; a keyed TU logs the QSO,
// with the fields typed as the QSO goes, or with nothing typed: then the
// call keyed goes into the empty Call field and the QSO is logged with it
// and the serial keyed (cut). The log, the check, the sending report, the
// sidetone following the key and the receive setting given back, either way.
struct HandKeyQso {
  const char* name;
  bool typed;                 // the call and the exchange typed too
  double jitter;              // the hand's
  double word_gap_units;      // its word gaps
  const char* exchange;       // keyed after the call
  const char* exchange_read;  // as the Keyed pane shows it then (typed only)
  const char* logged_serial;  // in the log's Sent column
  const char* report_start;   // the sending report's first line
  // Kept in the best scores (0: none kept; keyed whole, the station's
  // exchange is not in the log: a wrong exchange).
  int best_score;
};

class PileupHandKeyTest : public PileupScreenTest,
                          public ::testing::WithParamInterface<HandKeyQso> {};

TEST_P(PileupHandKeyTest, AQsoKeyedOnTheHandKeyIsWorkedAndLogged) {
  const HandKeyQso& c = GetParam();
  hand_key_settings();
  // The operator's own receive speed is fixed; it is given back afterwards.
  settings.receive_fixed_unit = 22;
  settings.receive_unit = 22;
  const Nanoseconds cq_end = key_on_cts(seconds(1), "CQ DL1ABC TEST", c.jitter);
  std::vector<std::string> keyed_shown;
  std::string worked;
  std::string call_field;
  std::string log_line;
  std::string report;
  std::vector<std::string> check;
  int step = 0;
  std::size_t seen = 0;
  Nanoseconds since = cq_end;
  Nanoseconds busy_until = cq_end;
  watch(seconds(1.5), seconds(58), [&] {
    const Nanoseconds now = sim.now();
    if (now < busy_until) return;
    const auto& signals = sim.signals();
    for (; seen < signals.size(); ++seen) {
      const platform::KeyedSignal& sg = signals[seen];
      if (sg.start < since) continue;
      if (sg.end() + ms(250) > now) return;
      const std::string text = text_of(sg);
      if (step == 0) {
        worked = text.substr(0, text.find(' '));
        // The call typed into its field (or not), then keyed with the
        // exchange.
        const Nanoseconds from = c.typed ? keys_at(now, worked) : now;
        since = key_on_cts(from + ms(300), worked + " " + c.exchange, c.jitter, c.word_gap_units);
        sim.probe_at(since + seconds(1.2), [&] { call_field = text_at(21, 2); });
        busy_until = since + seconds(1.5);
        step = 1;
      } else if (step == 1) {
        std::size_t report_at = text.find("5NN ");
        if (report_at == std::string::npos) report_at = text.find("599 ");
        if (report_at == std::string::npos) continue;
        Nanoseconds from = now;
        if (c.typed) {
          from = keys_at(now, "\t" + text.substr(report_at));
          sim.probe_at(from, [&] { keyed_shown.push_back(text_at(19, 10)); });
        }
        busy_until = key_on_cts(from + ms(300), "TU", c.jitter) + seconds(1.5);
        sim.probe_at(busy_until - ms(100), [&] {
          keyed_shown.push_back(text_at(19, 10));
          log_line = text_at(7, 2);
        });
        step = 2;
      }
      ++seen;
      return;
    }
  });
  sim.probe_at(cq_end + ms(300), [&] { keyed_shown.push_back(text_at(19, 10)); });
  // The checked log, then the sending report: each looked at and left.
  std::function<void()> look = [&] {
    if (shows("T H E   L O G   C H E C K E D")) {
      for (int row = 0; row < platform::screen_rows; ++row) check.push_back(text_at(row, 0, 80));
      sim.key_code_at(sim.now() + ms(100), ' ');
      sim.probe_at(sim.now() + ms(400), [&] { report = text_at(4, 4, 72); });
      sim.key_code_at(sim.now() + ms(500), ' ');
      return;
    }
    sim.probe_at(sim.now() + ms(200), look);
  };
  sim.probe_at(seconds(59), look);
  pileup_screen();

  ASSERT_EQ(step, 2) << "a caller answered and sent its exchange";
  ASSERT_EQ(keyed_shown.size(), c.typed ? 3u : 2u);
  EXPECT_EQ(keyed_shown.front(), "cq dl1abc test \xDC")
      << "decoded as it came, the pane's mark after it";
  if (c.exchange_read != nullptr) {
    EXPECT_NE(keyed_shown[1].find(upper_to_lower(worked) + " " + c.exchange_read),
              std::string::npos)
        << keyed_shown[1];
  }
  EXPECT_EQ(keyed_shown.back().substr(0, 2), "tu");
  EXPECT_NE(call_field.find(worked), std::string::npos) << "the call in its field: " << call_field;
  EXPECT_NE(log_line.find(worked), std::string::npos) << log_line;
  EXPECT_NE(log_line.find(c.logged_serial), std::string::npos) << "the serial: " << log_line;
  std::string checked;
  for (const std::string& row : check) checked += row + "\n";
  EXPECT_NE(checked.find("QSOs 1 "), std::string::npos) << checked;
  EXPECT_NE(checked.find(worked), std::string::npos) << checked;
  EXPECT_TRUE(report.starts_with(c.report_start)) << "the report after the check: " << report;
  EXPECT_EQ(settings.receive_fixed_unit, 22) << "the receive setting given back";
  EXPECT_EQ(settings.receive_unit, 22);
  // The sidetone followed the key.
  EXPECT_FALSE(speaker_edges(seconds(1)).empty());
  EXPECT_TRUE(rts_edges(seconds(1)).empty()) << "nothing sent by the program itself";
  // The score kept (none for a score of 0).
  const auto& best = contest_trainer.settings.best.of(contest::Mode::pile_up);
  ASSERT_EQ(best.size(), c.best_score > 0 ? 1u : 0u) << checked;
  if (c.best_score > 0) {
    EXPECT_EQ(best[0].score, c.best_score);
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, PileupHandKeyTest,
                         ::testing::Values(HandKeyQso{"TypedAsItGoes", true, 0.05, 7, "5NN 001",
                                                      "5nn 001", "001", "Your sending: 30.", 1},
                                           HandKeyQso{"KeyedWhole", false, 0.08, 5, "5NN TT7",
                                                      nullptr, "007", "Your sending: 30.", 0}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace beeplo
