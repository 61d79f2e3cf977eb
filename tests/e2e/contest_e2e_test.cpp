// The contest trainer of the built program in a pseudo-terminal, its sound
// written to a WAV file as it runs: the test listens to the file with the
// test kit's Morse decoder, as an operator listens to the loudspeaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "e2e/run_seed.h"
#include "e2e/settings_files.h"
#include "testkit/morse_decoder.h"
#include "testkit/sound.h"

namespace beeplo::e2e {
namespace {

constexpr const char* main_title = "B E  -  E P  -  L O";
constexpr const char* contest_title = "C O N T E S T  /  D X";
constexpr double sidetone_hz = 1193182.0 / 1331;

const std::vector<std::string> calls = {"K1ABC", "DL2XYZ", "JA1ZZZ", "G4ABC",  "VK2AB",
                                        "OH2BH", "W9XX",   "UA3AA",  "ZS6ABC", "PY2AA"};

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

class ContestOnTerminal : public ::testing::Test {
 protected:
  void start(const std::string& trainer_settings) {
    file_write(dir_.path() / "BEEPLO.INI", valid_settings(380));
    std::ofstream(dir_.path() / "TRAINERS.INI") << trainer_settings;
    std::ofstream list(dir_.path() / "calls.scp");
    for (const std::string& call : calls) list << call << "\n";
    list.close();
    PtyTerminal::Options o;
    o.argv = {BEEPLO_PATH, "--audio", "wav:run.wav", "--calls", "calls.scp"};
    o.directory = dir_.path();
    o.environment = {{"BEEPLO_SEED", std::to_string(run_seed())}};
    t_.emplace(o);
    ASSERT_TRUE(t().wait_for_text(main_title)) << t().screen_text();
    t().type("o");
    ASSERT_TRUE(t().wait_for_text(contest_title)) << t().screen_text();
  }
  // The sound so far (the file is written a moment behind the program).
  std::optional<testkit::Sound> sound() const {
    try {
      return testkit::read_wav(dir_.path() / "run.wav");
    } catch (const std::exception&) {
      return std::nullopt;  // caught between two writes
    }
  }
  // Esc ends a run: its question answered y, its end shown, a key back to
  // the screen showing `back`.
  void run_end(const char* question, const char* ended, const char* back) {
    t().type("\x1b");
    ASSERT_TRUE(t().wait_for_text(question)) << t().screen_text();
    t().type("y");
    ASSERT_TRUE(t().wait_for_text(ended)) << t().screen_text();
    t().type(" ");
    ASSERT_TRUE(t().wait_for_text(back)) << t().screen_text();
  }
  void leave_to_the_end() {
    t().type("\x1b");
    exit_from_main_menu(t());
  }
  PtyTerminal& t() { return *t_; }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
};

// Each call is heard in the WAV file, decoded and typed; the table shows
// it copied right.
TEST_F(ContestOnTerminal, SingleCallsCopiedFromTheSoundAreRight) {
  start("version = 1\n[contest]\ncall = DL1ABC\nstart_wpm = 30\n");
  t().type("s");
  ASSERT_TRUE(t().wait_for_text("S I N G L E   C A L L S")) << t().screen_text();
  // Each call heard out (half a second of silence after it), then typed;
  // the file is looked at every 150 ms (each look decodes it whole).
  std::vector<std::string> typed;
  for (int n = 0; n < 3; ++n) {
    std::string call;
    const auto heard_out = [&] {
      const std::optional<testkit::Sound> heard = sound();
      if (!heard || heard->samples.size() < 24000) return false;
      const testkit::DecodedSignal signal = testkit::decode_tone(*heard, sidetone_hz);
      const std::vector<std::string> words = words_of(signal.text);
      if (words.size() <= typed.size() || signal.characters.empty()) return false;
      const double heard_to = heard->seconds() * 1e9;
      if (heard_to - static_cast<double>(signal.characters.back().end) < 5e8) return false;
      call = words.back();
      return true;
    };
    ASSERT_TRUE(t().wait_for(heard_out, LookEvery{150ms}))
        << "call " << n + 1 << " not heard out; " << t().screen_text();
    typed.push_back(call);
    t().type(call + "\r");
  }
  ASSERT_EQ(typed.size(), 3u) << t().screen_text();
  ASSERT_TRUE(t().wait_for_text("Call  4 of 50")) << t().screen_text();
  for (std::size_t i = 0; i < typed.size(); ++i) {
    EXPECT_NE(std::find(calls.begin(), calls.end(), typed[i]), calls.end()) << typed[i];
    // The row: number, sent, copied the same, no error count.
    const std::string row = t().row_text(7 + static_cast<int>(i));
    EXPECT_NE(row.find(std::to_string(i + 1) + " " + typed[i]), std::string::npos) << row;
    EXPECT_EQ(row.find(typed[i]), row.rfind(typed[i]) - 13) << "sent and copied: " << row;
  }
  EXPECT_NE(t().row_text(23).find(typed.back() + ": right"), std::string::npos)
      << t().screen_text();
  run_end("End Single Calls now (y/n)", "SINGLE CALLS STOPPED", "Single Calls");
  leave_to_the_end();
}

// Two callers answer the CQ at once at their own pitches: the WAV file
// shows the two tones, and each is a call of the list. A spread of 1000 Hz
// keeps two callers 300 Hz or more apart, so the decoder tells them apart
// in every run.
TEST_F(ContestOnTerminal, APileUpsCallersAnswerAtTwoPitchesInTheSound) {
  start(
      "version = 1\n[contest]\ncall = DL1ABC\nstart_wpm = 35\nrun_minutes = 5\nactivity = 2\n"
      "noise = 0\nfading = no\nflutter = no\nlids = no\nqrm = no\npitch_spread = 1000\n");
  t().type("p");
  ASSERT_TRUE(t().wait_for_text("P I L E - U P")) << t().screen_text();
  std::optional<testkit::Sound> before;
  ASSERT_TRUE(t().wait_for([&] { return (before = sound()).has_value(); }));
  const std::size_t from = before->samples.size();
  t().type("\x1bOP");  // F1: CQ
  // Listens until the CQ and each caller's call have been heard whole,
  // however long the program and the file take on a busy machine.
  std::string cq_text;
  std::vector<testkit::DecodedSignal> answers;
  const auto heard_out = [&] {
    const std::optional<testkit::Sound> heard = sound();
    if (!heard || heard->samples.size() <= from + 4800) return false;
    testkit::Sound after;
    after.sample_rate = heard->sample_rate;
    after.samples.assign(heard->samples.begin() + static_cast<std::ptrdiff_t>(from),
                         heard->samples.end());
    // From the end of the operator's CQ on: its 12th character ends
    // "CQ DL1ABC TEST" (a caller close to the sidetone's pitch may follow).
    const testkit::DecodedSignal cq = testkit::decode_tone(after, sidetone_hz);
    cq_text = cq.text;
    if (cq.characters.size() < 12) return false;
    const double heard_to = after.seconds() * 1e9;
    const auto cq_end = static_cast<std::size_t>(static_cast<double>(cq.characters[11].end) *
                                                     after.sample_rate / 1e9 +
                                                 after.sample_rate * 0.02);
    if (cq_end >= after.samples.size()) return false;
    testkit::Sound stations;
    stations.sample_rate = after.sample_rate;
    stations.samples.assign(after.samples.begin() + static_cast<std::ptrdiff_t>(cq_end),
                            after.samples.end());
    answers.clear();
    for (const testkit::TonePeak& tone : testkit::find_tones(stations)) {
      answers.push_back(testkit::decode_tone(stations, tone.frequency_hz));
    }
    if (answers.size() < 2) return false;
    const double stations_to = heard_to - static_cast<double>(cq_end) * 1e9 / after.sample_rate;
    // A caller's first word is whole once a second one follows, or half a
    // second of silence (the callers call again and again, unanswered).
    return std::ranges::all_of(answers, [&](const testkit::DecodedSignal& answer) {
      return words_of(answer.text).size() >= 2 ||
             (!answer.characters.empty() &&
              stations_to - static_cast<double>(answer.characters.back().end) >= 5e8);
    });
  };
  // Looked at every fifth of a second (each look decodes the whole file).
  const bool two_heard = t().wait_for(heard_out, LookEvery{200ms});
  EXPECT_EQ(cq_text.substr(0, 14), "CQ DL1ABC TEST") << cq_text;
  run_end("(y/n)", "T H E   L O G   C H E C K E D", "Pile-Up");

  ASSERT_TRUE(two_heard) << "the CQ: " << cq_text << "; tones after it: " << answers.size();
  ASSERT_EQ(answers.size(), 2u) << "two callers at their own pitches";
  EXPECT_GE(std::abs(answers[0].frequency_hz - answers[1].frequency_hz), 290.0);
  for (const testkit::DecodedSignal& answer : answers) {
    EXPECT_LE(std::abs(answer.frequency_hz - sidetone_hz), 500.5) << answer.frequency_hz;
    // Each caller reads clearly: its call (once or twice).
    const std::vector<std::string> words = words_of(answer.text);
    ASSERT_FALSE(words.empty()) << answer.frequency_hz;
    EXPECT_NE(std::find(calls.begin(), calls.end(), words[0]), calls.end()) << answer.text;
  }
  leave_to_the_end();
}

// The terminal sends Ctrl-W as one byte: in the Pile-Up it wipes the
// fields, as in the loggers; on the program's other screens it is the W
// key, as it always was (the main menu's W opens the telegraph).
TEST_F(ContestOnTerminal, CtrlWWipesInThePileUpAndIsTheWKeyElsewhere) {
  start("version = 1\n[contest]\ncall = DL1ABC\nrun_minutes = 5\n");
  t().type("p");
  ASSERT_TRUE(t().wait_for_text("P I L E - U P")) << t().screen_text();
  t().type("k1abc 59");
  ASSERT_TRUE(t().wait_for_text("Call: K1ABC")) << t().screen_text();
  ASSERT_TRUE(t().wait_for_text("Exchange:  59")) << t().screen_text();
  t().type("\x17");
  ASSERT_TRUE(t().wait_for([&] { return t().screen_text().find("K1ABC") == std::string::npos; }))
      << t().screen_text();
  // The cursor is back in the call, and a w typed after it is a w.
  t().type("w1aw");
  ASSERT_TRUE(t().wait_for_text("Call: W1AW")) << t().screen_text();
  EXPECT_NE(t().screen_text().find("Exchange:   "), std::string::npos) << t().screen_text();
  run_end("(y/n)", "T H E   L O G   C H E C K E D", contest_title);
  t().type("\x1b");
  ASSERT_TRUE(t().wait_for_text(main_title)) << t().screen_text();
  t().type("\x17");
  ASSERT_TRUE(t().wait_for_text("T E L E G R A P H")) << t().screen_text();
  leave_to_the_end();
}

}  // namespace
}  // namespace beeplo::e2e
