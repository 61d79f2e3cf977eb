// The QSO trainer of the built program in a pseudo-terminal: the test
// listens to the station in the WAV file as it grows (the test kit's
// decoder as its ear), keys its answer through the fifo key line in real
// time, and hears the station answer it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "e2e/qso_terminal.h"
#include "e2e/real_time_keying.h"
#include "testkit/key_timeline.h"
#include "testkit/morse_decoder.h"
#include "testkit/sound.h"

namespace beeplo::e2e {
namespace {

constexpr double sidetone_hz = 1193182.0 / 1331;

const std::vector<std::string>& calls = qso_calls;

class QsoOnTerminal : public ::testing::Test {
 protected:
  // The QSO trainer at the station's top speed, answered on the hand key,
  // the contact begun by the station or by the operator; in its contact
  // screen, the fifo opened.
  void start(const std::string& who_starts) {
    ASSERT_NO_FATAL_FAILURE(qso_contact_open(t_, dir_.path(), {.who_starts = who_starts}));
    fifo_ = ::open((dir_.path() / "key").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fifo_, 0) << "the program holds the fifo open";
  }
  void TearDown() override {
    if (fifo_ >= 0) ::close(fifo_);
  }
  // The sound so far (the file is written a moment behind the program).
  std::optional<testkit::Sound> sound() const {
    try {
      return testkit::read_wav(dir_.path() / "run.wav");
    } catch (const std::exception&) {
      return std::nullopt;  // caught between two writes
    }
  }
  // The station's text from sample `from` on, once it has been quiet for
  // `quiet` after its last character, or once `enough` says the text
  // suffices; empty when neither came within the wait limit. The file is
  // looked at every fifth of a second (each look decodes it whole).
  std::string listen(std::size_t from, double quiet_s, auto enough) {
    std::string text;
    const bool done = t().wait_for(
        [&] {
          const std::optional<testkit::Sound> heard = sound();
          if (!heard || heard->samples.size() <= from + 4800) return false;
          testkit::Sound part;
          part.sample_rate = heard->sample_rate;
          part.samples.assign(heard->samples.begin() + static_cast<std::ptrdiff_t>(from),
                              heard->samples.end());
          const testkit::DecodedSignal signal = testkit::decode_tone(part, sidetone_hz);
          if (signal.characters.empty()) return false;
          text = signal.text;
          if (enough(signal.text)) return true;
          const double quiet_ns =
              part.seconds() * 1e9 - static_cast<double>(signal.characters.back().end);
          return quiet_ns > quiet_s * 1e9;
        },
        LookEvery{200ms});
    return done ? text : std::string();
  }
  // Keys a text in real time through the fifo; how long the keying took
  // from its first edge to its last, in ns, as it was meant.
  std::int64_t key(const std::string& text, double wpm) {
    testkit::Keying keying;
    keying.wpm = wpm;
    keying.element_jitter = keying.gap_jitter = 0.03;
    const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
    key_in_real_time(timeline,
                     [&](bool down) { EXPECT_EQ(::write(fifo_, down ? "1" : "0", 1), 1); });
    const std::vector<testkit::KeyEdge>& edges = timeline.edges;
    return edges.empty() ? 0 : edges.back().time - edges.front().time;
  }
  PtyTerminal& t() { return *t_; }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
  int fifo_ = -1;
};

// The station's CQ heard, the calls keyed on the hand key: the station
// reads them, and the check at the end counts the over.
TEST_F(QsoOnTerminal, TheStationReadsTheCallsKeyedOnTheHandKey) {
  start("station");
  // The CQ, in the station's copy once it is over.
  const std::string cq = qso_cq_on_screen(t());
  ASSERT_FALSE(cq.empty()) << t().screen_text();
  const std::string call = qso_cq_call(cq);
  ASSERT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << cq;
  // Heard out in the sound before the answer is keyed.
  listen(0, 0.8, [](const std::string& text) { return text.ends_with(" K"); });

  key(call + " DE W1AW K", 36);
  // The over ends after three word gaps; the understood line says what
  // the station read.
  ASSERT_TRUE(t().wait_for_text("understood: " + call + " DE W1AW K")) << t().screen_text();

  t().type("\x1bOS");  // F4: the end, and the check
  ASSERT_TRUE(t().wait_for_text("T H E   C O N T A C T   C H E C K E D")) << t().screen_text();
  EXPECT_TRUE(t().wait_for_text("Your sending: 1 over, ")) << t().screen_text();
  t().type(" ");
  ASSERT_TRUE(t().wait_for_text("Start a Contact")) << t().screen_text();
  t().type("\x1b");
  exit_from_main_menu(t());
}

// A CQ keyed on the hand key: a station answers it, heard in the sound,
// with the calls the right way round. A CQ may go unanswered, as on a
// quiet band (by the third one read a station answers), and on a busy
// machine a CQ keyed in real time may be misread (the test's writes or the
// program's reading of the fifo late): it is keyed again once the sound
// has stayed silent for six seconds after it.
TEST_F(QsoOnTerminal, TheStationAnswersACqKeyedOnTheHandKey) {
  start("operator");
  std::string answer;
  const auto answer_shown = [&] {
    for (int r = 0; r < 25; ++r) {
      const std::string row = t().row_text(r);
      for (const std::string& c : calls) {
        if (row.find(c) != std::string::npos) {
          answer = row;
          return true;
        }
      }
    }
    return false;
  };
  bool answered = false;
  int read_right = 0;
  for (int cq = 1; cq <= 6 && read_right < 3 && !answered; ++cq) {
    SCOPED_TRACE(::testing::Message() << "CQ " << cq);
    const std::optional<testkit::Sound> before = sound();
    const std::size_t from = before ? before->samples.size() : 0;
    const std::int64_t keyed_ns = key("CQ DE W1AW K", 36);
    ASSERT_TRUE(t().wait_for_text("understood: ")) << t().screen_text();
    if (t().screen_text().find("understood: CQ DE W1AW K") != std::string::npos) ++read_right;
    // After the CQ (the band is quiet: noise, fading and QRM off), either a
    // signal, a station answering, or six seconds of silence.
    bool silent = false;
    ASSERT_TRUE(t().wait_for(
        [&] {
          const std::optional<testkit::Sound> heard = sound();
          if (!heard || heard->samples.size() <= from) return false;
          testkit::Sound part;
          part.sample_rate = heard->sample_rate;
          part.samples.assign(heard->samples.begin() + static_cast<std::ptrdiff_t>(from),
                              heard->samples.end());
          const testkit::DecodedSignal mine = testkit::decode_tone(part, sidetone_hz);
          if (mine.characters.empty()) return false;
          // The keying's sidetone from its first character on, and a margin
          // for the edges the program took late.
          const auto after = static_cast<std::size_t>(
              static_cast<double>(mine.characters.front().start + keyed_ns) * part.sample_rate /
                  1e9 +
              part.sample_rate * 0.3);
          if (after >= part.samples.size()) return false;
          const bool sound_after =
              std::any_of(part.samples.begin() + static_cast<std::ptrdiff_t>(after),
                          part.samples.end(), [](float v) { return std::abs(v) > 0.01f; });
          silent = !sound_after &&
                   static_cast<double>(part.samples.size() - after) >= 6 * part.sample_rate;
          return sound_after || silent;
        },
        LookEvery{200ms}))
        << t().screen_text();
    if (silent) continue;
    // The answer, in the station's copy on the screen.
    answered = t().wait_for(answer_shown);
  }
  ASSERT_TRUE(answered) << t().screen_text();
  // "W1AW DE call K", "DE call call K" or "call call": its own call, and
  // ours (if given) before it.
  std::vector<std::string> words;
  std::istringstream in(answer);
  for (std::string word; in >> word;) words.push_back(word);
  const auto own = std::find_first_of(words.begin(), words.end(), calls.begin(), calls.end());
  ASSERT_NE(own, words.end()) << answer;
  EXPECT_EQ(std::find(own, words.end(), "W1AW"), words.end()) << "our call before its: " << answer;
}

}  // namespace
}  // namespace beeplo::e2e
