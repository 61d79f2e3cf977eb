// The report of the operator's sending, from overs keyed on the simulated
// machine's key line, measured by the receiver and read whole.
#include "morse/sending_report.h"

#include <string>
#include <vector>

#include "morse/over_receiver.h"
#include "morse/own_keyer.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/cts_keying.h"
#include "support/program_test.h"
#include "testkit/key_timeline.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;
using testing::seconds;

class SendingReportTest : public testing::ProgramTest {
 protected:
  SendingReportTest() {
    settings = settings_default_values;
    screen_init();
    pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
  }
  // Keys each over with the keying given (its start set), reads each whole
  // as a trainer does; the report of them all.
  SendingReport report_of(const std::vector<std::string>& overs, testkit::Keying keying) {
    OverReceiver receiver(static_cast<int>(keying.wpm));
    std::vector<ReadOver> read;
    OverLexicon lexicon;
    lexicon.words = {"CQ", "DE", "K", "TNX", "FER", "CALL", "UR", "RST", "NAME", "QTH", "HW"};
    lexicon.calls = {"W1AW", "DL1ABC"};
    Nanoseconds at = sim.now() + ms(200);
    for (const std::string& text : overs) {
      keying.start = at;
      ++keying.seed;
      const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
      testing::cts_key(sim, platform::ComPort::com1, timeline);
      while (sim.now() < timeline.end() + seconds(3)) {
        if (auto over = receiver.poll()) {
          OverReading reading = read_whole(*over, lexicon);
          read.push_back({over->marks, std::move(reading)});
        }
        trainer_wait(std::nullopt, timeline.end() + seconds(3), true);  // as a trainer waits
      }
      at = sim.now() + ms(200);
    }
    return sending_report(read, key_sample_ms());
  }
};

const std::vector<std::string> contact = {
    "W1AW DE DL1ABC DL1ABC K",
    "W1AW DE DL1ABC TNX FER CALL UR RST 579 579 NAME BOB QTH BOSTON HW K"};

// Exactly even keying: the speed keyed within 1 %, dashes of three dots,
// a weight of 50 and no spread, gaps of 3 and 7 units, nothing run together.
TEST_F(SendingReportTest, ExactlyEvenKeyingIsReportedEven) {
  for (const double wpm : {15.0, 20.0, 28.0, 40.0}) {
    SCOPED_TRACE(wpm);
    testkit::Keying keying;
    keying.wpm = wpm;
    const SendingReport r = report_of(contact, keying);
    ASSERT_GT(r.elements, 100);
    EXPECT_NEAR(r.wpm, wpm, wpm * 0.01);
    EXPECT_NEAR(r.dash_dot, 3.0, 0.05);
    EXPECT_NEAR(r.weight, 50, 1);
    EXPECT_EQ(r.dot_spread, 0);
    EXPECT_EQ(r.dash_spread, 0);
    EXPECT_EQ(r.element_gap_spread, 0);
    EXPECT_EQ(r.character_gap_spread, 0);
    EXPECT_EQ(r.word_gap_spread, 0);
    EXPECT_NEAR(r.character_gap_units, 3, 0.1);
    EXPECT_NEAR(r.word_gap_units, 7, 0.2);
    EXPECT_TRUE(r.run_together.empty());
    const std::vector<std::string> lines = sending_report_lines(r, 72);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Spread: none, every element and gap as long as its kind");
  }
}

// A person's fist: the weight and dash ratio it keys, its spread, and the
// words it ran together named with their gaps.
TEST_F(SendingReportTest, AFistIsReportedAsKeyed) {
  testkit::Keying keying;
  keying.wpm = 22;
  keying.weight_units = 0.1;  // weight 55
  keying.dash_units = 3.4;
  keying.element_jitter = keying.gap_jitter = 0.1;
  keying.word_gap_units = 3.8;
  keying.seed = 5;
  const SendingReport r = report_of(contact, keying);
  EXPECT_NEAR(r.wpm, 22, 22 * 0.03);
  EXPECT_NEAR(r.dash_dot, (3.4 + 0.1) / 1.1, 0.12)
      << "marks: the dash's 3.5 units over the dot's 1.1";
  EXPECT_NEAR(r.weight, 55, 2);
  EXPECT_GT(r.dot_spread, 5);
  EXPECT_GT(r.character_gap_spread, 5);
  EXPECT_NEAR(r.word_gap_units, 3.7, 0.4);
  ASSERT_FALSE(r.run_together.empty());
  bool named = false;
  for (const RunTogether& t : r.run_together) named = named || t.words == "TNXFER";
  EXPECT_TRUE(named);
  const std::vector<std::string> lines = sending_report_lines(r, 72);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 72u) << line;
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_NE(all.find("Run together: W1AWDE: word gap 3."), std::string::npos) << all;
  EXPECT_NE(all.find(" more\n"), std::string::npos) << "two lines, then a count: " << all;
}

}  // namespace
}  // namespace beeplo
