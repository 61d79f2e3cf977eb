#include "morse/receiver.h"

#include <cmath>
#include <string>
#include <vector>

#include "machine/loop_timing.h"
#include "morse/morse_state.h"
#include "platform/keyer.h"
#include "screen/keyboard.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/cts_keying.h"
#include "support/program_test.h"
#include "testkit/key_timeline.h"

namespace beeplo {
namespace {

using platform::ComPort;
using platform::Nanoseconds;
using platform::SimEventKind;

// The receiver as the receive practice runs it: the screen taken over,
// the pane open, loop_speed 380 (a key sample is 2.42 ms), COM1.
//
// The key line is scripted in whole key samples from the start of
// receive_run: sample k reads the line at start + k samples, and each edge
// falls half a sample before the first sample that sees it. A sample that
// ends a wait or a gap belongs to no element, and the one that ends an
// element to no gap, so an element measured at n samples is keyed down for
// n + 1 samples, a gap counted at g for g + 1; the first element of a
// character after the first also loses the sample of the wait that finds
// the key down (n + 2).
class ReceiverTest : public testing::ProgramTest {
 protected:
  ReceiverTest() {
    settings = settings_default_values;
    screen_init();
    pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
    start_ = sim.now();
  }

  static Nanoseconds sample() {
    return std::llround(settings_default_values.loop_speed * loop_step_ns(LoopStep::key_sample));
  }
  Nanoseconds sample_time(int k) const { return start_ + k * sample(); }
  // Alternately up and down, starting up, for these many samples each.
  void key(std::initializer_list<int> samples) {
    bool down = false;
    for (const int n : samples) {
      at_ += n;
      down = !down;
      sim.cts_at(ComPort::com1, sample_time(at_) - sample() / 2, down);
    }
    // The key is left up.
    if (down) sim.cts_at(ComPort::com1, sample_time(at_) - sample() / 2 + 1, false);
  }
  int samples_run() const { return static_cast<int>((sim.now() - start_) / sample()); }
  std::string pane_text(int row = 2) const {
    std::string text = sim.row_text(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  void run() {
    ASSERT_EQ(sim.now(), start_);
    receive_run(200, 1);
  }

  Nanoseconds start_ = 0;
  int at_ = 0;
};

TEST_F(ReceiverTest, DotAndDashMakeOneCharacterAndTheWordEndReestimatesTheUnit) {
  // Up 5; down 13 (element 12); up 11 (gap 10); down 41 (element 40); up.
  key({5, 13, 11, 41});
  const int element_end = 5 + 13 + 11 + 41;  // the first sample that reads up
  // The word ends at the sample after the key has read up 6 x 17 + 2 = 104
  // times in a row; the character and the space come once it is taken.
  // (A probe at a time runs before the program goes on at that time.)
  const int word_end = element_end + 104 + 1;
  std::string before;
  std::string after;
  sim.probe_at(sample_time(word_end) - 1, [&] { before = pane_text(); });
  sim.probe_at(sample_time(word_end) + 1, [&] { after = sim.row_text(2).substr(0, 3); });
  run();
  EXPECT_EQ(before, "\xDC");
  EXPECT_EQ(after, "a \xDC");
  EXPECT_EQ(settings.receive_unit, 13) << "(12 + 40) / 4";
  EXPECT_EQ(settings.receive_idle_limit, 195) << "15 x 13";
  // Then the key stays up: the idle count passes 195 and the run ends.
  EXPECT_EQ(samples_run(), word_end + 197);
  EXPECT_EQ(morse.pending_key, 0);
  // The machine switches the tone on each edge of the key, half a sample
  // before the receiver sees it; the receiver's own switches confirm it
  // while the elements are measured: from the sample after the one that
  // found the key down to the end of the sample that read up.
  std::vector<std::pair<Nanoseconds, int>> by_edge;
  std::vector<Nanoseconds> by_program;
  for (const auto& e : sim.events_of(SimEventKind::speaker)) {
    if (e.port == 0) {
      by_program.push_back(e.time - start_);
    } else {
      EXPECT_EQ(e.port, 1);
      by_edge.emplace_back(e.time - start_ + sample() / 2, e.value);
    }
  }
  EXPECT_EQ(by_edge,
            (std::vector<std::pair<Nanoseconds, int>>{
                {5 * sample(), 1}, {18 * sample(), 0}, {29 * sample(), 1}, {70 * sample(), 0}}));
  EXPECT_EQ(by_program, (std::vector<Nanoseconds>{0, 6 * sample(), 19 * sample(), 30 * sample(),
                                                  71 * sample()}))
      << "off (tone_set), then on and off for each element";
  EXPECT_FALSE(sim.speaker_on());
}

TEST_F(ReceiverTest, WordEndEstimates) {
  struct Case {
    const char* what;
    std::uint16_t unit_before;
    std::initializer_list<int> samples;
    std::string text;
    std::uint16_t unit;
    std::uint16_t idle_limit;
  };
  const Case cases[] = {
      {"a single dot of 20: the mean dot", 17, {3, 21}, "e", 20, 225},
      {"a dash of 400 is not counted: nothing to go by, 17", 25, {3, 401}, "t", 17, 225},
      {"dots of 8 count for nothing", 25, {3, 9, 11, 9, 11, 9}, "s", 17, 225},
      {"dots of 9 count and adapt", 25, {3, 10, 11, 10, 11, 10}, "s", 9, 225},
      {"dashes only: the mean dash / 3", 17, {3, 61, 11, 49}, "m", 18, 225},
      {"both: (dot + dash) / 4, and the idle limit", 17, {3, 41, 11, 25}, "n", 16, 240},
      {"a unit above 100 is replaced by 17", 60, {3, 341, 11, 101}, "n", 17, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program_state_reset();
    platform::SimMachine m;
    settings = settings_default_values;
    settings.receive_unit = c.unit_before;
    pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
    start_ = m.now();
    at_ = 0;
    bool down = false;
    for (const int n : c.samples) {
      at_ += n;
      down = !down;
      m.cts_at(ComPort::com1, sample_time(at_) - sample() / 2, down);
    }
    m.cts_at(ComPort::com1, sample_time(at_) - sample() / 2 + 1, false);
    receive_run(200, 1);
    const std::string row = m.row_text(2);
    EXPECT_EQ(row.substr(0, c.text.size() + 1), c.text + " ");
    EXPECT_EQ(settings.receive_unit, c.unit);
    EXPECT_EQ(settings.receive_idle_limit, c.idle_limit);
  }
}

TEST_F(ReceiverTest, TheSecondShortDotSetsTheUnitWithinTheCharacter) {
  settings.receive_unit = 30;
  // Dots of 20, 22, 25 and 21 with gaps of 10: "h".
  key({3, 21, 11, 23, 11, 26, 11, 22});
  std::vector<std::uint16_t> units;
  for (const int k : {3 + 21 + 1, 3 + 21 + 11 + 23 + 1, 3 + 21 + 11 + 23 + 11 + 26 + 1,
                      3 + 21 + 11 + 23 + 11 + 26 + 11 + 22 + 1}) {
    sim.probe_at(sample_time(k) + 1, [&] { units.push_back(settings.receive_unit); });
  }
  run();
  // 20 counts once; 22 is the second short dot: the unit becomes 22. 25 is
  // not below it and counts neither way; 21 is the first short dot again.
  EXPECT_EQ(units, (std::vector<std::uint16_t>{30, 22, 22, 22}));
  EXPECT_EQ(pane_text(), "h \xDC");
  EXPECT_EQ(settings.receive_unit, 22) << "the word end: (20 + 22 + 25 + 21) / 4";
}

TEST_F(ReceiverTest, GapsOfTwoAndSixUnitsOnBothSides) {
  settings.receive_fixed_unit = 17;  // fixed: the unit stays 17
  struct Case {
    int gap;
    std::string text;
  };
  const Case cases[] = {
      {34, "i"},     // 2u: the character goes on
      {35, "ee"},    // 2u + 1: a new character
      {102, "ee"},   // 6u: only the character ends
      {103, "e e"},  // 6u + 1: the word as well
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    program_state_reset();
    platform::SimMachine m;
    settings = settings_default_values;
    settings.receive_fixed_unit = 17;
    pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
    start_ = m.now();
    at_ = 0;
    // A dot of 17, the gap, a dot of 17 (one sample more when it begins a
    // new character).
    const int second = c.text == "i" ? 18 : 19;
    for (const auto& [n, down] : std::vector<std::pair<int, bool>>{
             {3, true}, {18, false}, {c.gap + 1, true}, {second, false}}) {
      at_ += n;
      m.cts_at(ComPort::com1, sample_time(at_) - sample() / 2, down);
    }
    receive_run(200, 1);
    std::string row = m.row_text(2);
    EXPECT_EQ(row.substr(0, c.text.size() + 1), c.text + " ");
    EXPECT_EQ(settings.receive_unit, 17);
  }
}

TEST_F(ReceiverTest, AnElementOfTwoUnitsIsADash) {
  struct Case {
    int length;
    std::string text;
  };
  const Case cases[] = {
      {33, "e"},  // 2u - 1: a dot
      {34, "t"},  // 2u: a dash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    program_state_reset();
    platform::SimMachine m;
    settings = settings_default_values;
    settings.receive_fixed_unit = 17;  // fixed: the unit stays 17
    pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
    start_ = m.now();
    m.cts_at(ComPort::com1, sample_time(3) - sample() / 2, true);
    m.cts_at(ComPort::com1, sample_time(3 + c.length + 1) - sample() / 2, false);
    receive_run(200, 1);
    EXPECT_EQ(m.row_text(2).substr(0, 2), c.text + " ");
  }
}

TEST_F(ReceiverTest, LongAndUnknownCodes) {
  settings.receive_fixed_unit = 17;
  // Eight dots of 17 with gaps of 17: no sentinel is left, '#'; a gap of
  // 60 (a new character), then -.-.-.- (dashes of 51): its last 7 bits are
  // the code of '.'; then ...-.- '@' and ..--.- (no code).
  std::vector<int> samples = {3};
  const auto character = [&](const std::string& elements, bool first) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const int length = elements[i] == '-' ? 51 : 17;
      samples.push_back(length + 1 + (i == 0 && !first ? 1 : 0));
      samples.push_back(i + 1 < elements.size() ? 18 : 61);
    }
  };
  character("........", true);
  character("-.-.-.-", false);
  character("...-.-", false);
  character("..--.-", false);
  samples.pop_back();
  bool down = false;
  for (const int n : samples) {
    at_ += n;
    down = !down;
    sim.cts_at(ComPort::com1, sample_time(at_) - sample() / 2, down);
  }
  sim.cts_at(ComPort::com1, sample_time(at_) - sample() / 2 + 1, false);
  run();
  EXPECT_EQ(pane_text(), "#.@# \xDC");
}

TEST_F(ReceiverTest, WithEchoOffNothingIsShownButTheUnitStillAdapts) {
  key({5, 13, 11, 41});
  receive_run(200, 0);
  EXPECT_EQ(pane_text(), "\xDC");
  EXPECT_EQ(settings.receive_unit, 13);
}

// The wait sleeps until a key or the key's edge, and counts the samples
// that passed from the clock: a key right at a sample's end, or just after
// it, and a second key in the same sample, are taken where sampling every
// sample would take them.
TEST_F(ReceiverTest, KeysAreSeenOnlyWhileWaitingForKeying) {
  struct Case {
    const char* what;
    std::uint8_t key;
    int key_sample;       // pressed in the sample before this one ends
    Nanoseconds offset;   // from that end
    std::uint8_t second;  // pressed 1 ns later
    std::uint8_t pending;
    int samples;  // until the run returns
  };
  // Waiting for 200 x 17 = 3400 samples; a key polled at the end of a wait
  // sample is acted on after the next sample.
  const Case cases[] = {
      {"no keying", 0, 0, 0, 0, 255, 3400},
      {"Esc", key_escape, 100, -sample() / 2, 0, 27, 101},
      {"F1", key_f1, 100, -sample() / 2, 0, 187, 101},
      {"another key is taken and dropped", 'x', 100, -sample() / 2, 0, 255, 3400},
      {"Esc right at a sample's end", key_escape, 100, 0, 0, 27, 101},
      {"Esc just after a sample's end", key_escape, 100, 1, 0, 27, 102},
      {"Esc after another key in the same sample", 'x', 100, -sample() / 2, key_escape, 27, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program_state_reset();
    platform::SimMachine m;
    settings = settings_default_values;
    start_ = m.now();
    if (c.key != 0) m.key_code_at(sample_time(c.key_sample) + c.offset, c.key);
    if (c.second != 0) m.key_code_at(sample_time(c.key_sample) + c.offset + 1, c.second);
    receive_run(200, 1);
    EXPECT_EQ(morse.pending_key, c.pending);
    EXPECT_EQ((m.now() - start_) / sample(), c.samples);
    EXPECT_EQ((m.now() - start_) % sample(), 0) << "on the samples' chain";
    EXPECT_FALSE(m.console_char_waiting());
  }
}

// The key going down right at a sample's start is read by that sample,
// just after it by the next: the element and the gaps after it count the
// same samples either way.
TEST_F(ReceiverTest, AKeyDownIsTakenByTheFirstSampleAtOrAfterItsEdge) {
  struct Case {
    Nanoseconds offset;  // of the edges from sample 300 and 340
    int first_up;        // the first sample that reads the key up again
  };
  for (const Case& c : {Case{0, 340}, Case{1, 341}, Case{sample() - 1, 341}}) {
    SCOPED_TRACE(c.offset);
    program_state_reset();
    platform::SimMachine m;
    settings = settings_default_values;
    settings.receive_fixed_unit = 17;
    morse.receive_keep = 1;
    start_ = m.now();
    m.cts_at(ComPort::com1, sample_time(300) + c.offset, true);
    m.cts_at(ComPort::com1, sample_time(340) + c.offset, false);
    receive_run(200, 0);
    EXPECT_EQ(morse.received_text, "t ");
    ASSERT_EQ(morse.received_elements.size(), 1u);
    EXPECT_EQ(morse.received_elements[0].length, 39) << "40 samples down, less the wait's";
    // The gap ends the word after 6 x 17 + 1 up samples more, and the idle
    // count after it passes the limit.
    EXPECT_EQ((m.now() - start_) / sample(),
              c.first_up + 1 + 6 * 17 + 2 + settings.receive_idle_limit + 2);
    EXPECT_EQ((m.now() - start_) % sample(), 0);
  }
}

TEST_F(ReceiverTest, EscapeDuringKeyingIsActedOnAtTheNextWaitThatFindsTheKeyUp) {
  // "e", a gap of 50 (a new character), "t", then the key stays up; Esc is
  // pressed in the middle of the "e" and again in the middle of the "t".
  key({3, 21, 51, 53});
  sim.key_code_at(sample_time(10), key_escape);
  sim.key_code_at(sample_time(3 + 21 + 51 + 20), key_escape);
  run();
  EXPECT_EQ(pane_text(), "et \xDC") << "the receiver went on";
  EXPECT_EQ(morse.pending_key, 0) << "it returned at the idle limit, keys still queued";
  const Nanoseconds second_start = sim.now();
  receive_run(200, 1);
  EXPECT_EQ(morse.pending_key, 27);
  EXPECT_EQ((sim.now() - second_start) / sample(), 2) << "polled after the first wait sample";
}

TEST_F(ReceiverTest, AnIdleLimitTheIdleCountNeverPassesIsReplacedToo) {
  settings.receive_idle_limit = 0xFFFF;
  // "e" as a whole word, then the key stays up; Esc waits in the keyboard
  // buffer from the start.
  key({3, 21});
  sim.key_code_at(sample_time(10), key_escape);
  run();
  EXPECT_EQ(settings.receive_idle_limit, 15 * 17);
  EXPECT_EQ(morse.pending_key, 0) << "back after the idle limit";
  receive_run(200, 1);
  EXPECT_EQ(morse.pending_key, 27);
}

TEST_F(ReceiverTest, AnIdleLimitOfZeroIsReplacedSoTheKeyboardIsStillSeen) {
  settings.receive_idle_limit = 0;  // only a damaged settings file holds it
  sim.key_code_at(sample_time(50) - sample() / 2, key_escape);
  run();
  EXPECT_EQ(morse.pending_key, 27);
  EXPECT_EQ(settings.receive_idle_limit, 15 * 17) << "receive_idle_factor x receive_unit";
  for (const std::uint16_t limit : std::initializer_list<std::uint16_t>{1, 0xFFFE}) {
    settings.receive_idle_limit = limit;
    receive_run(200, 1);
    EXPECT_EQ(settings.receive_idle_limit, limit) << "every other limit is left as it is";
  }
}

TEST_F(ReceiverTest, AnIdleLimitBelowTheWordGapReturnsAfterEachCharacter) {
  settings.receive_fixed_unit = 17;
  settings.receive_idle_limit = 40;
  // "e", a gap of 50, "e".
  key({3, 18, 51, 19});
  run();
  EXPECT_EQ(pane_text(), "e\xDC");
  EXPECT_EQ(samples_run(), 3 + 18 + 51 + 1) << "back after the down sample that ended the gap";
  receive_run(200, 1);
  EXPECT_EQ(pane_text(), "ee \xDC");
}

// "CQ" keyed by squeezes on a paddle, through the iambic B keyer in the key
// line at 18 wpm: the receiver reads the keyer's output as a straight key's.
TEST_F(ReceiverTest, DecodesCqKeyedBySqueezesOnAPaddle) {
  settings.receive_fixed_unit = 28;  // the receive speed menu's 18 wpm
  settings.receive_unit = 28;
  platform::KeyerSettings keyer;
  keyer.wpm = 18;
  sim.paddle_set(ComPort::com1, keyer);
  const Nanoseconds u = platform::keyer_unit_of_wpm(18);
  const Nanoseconds t0 = start_ + testing::ms(100);
  auto at = [&](double units) { return t0 + std::llround(units * static_cast<double>(u)); };
  auto levers = [&](double units, bool dit, bool dah) {
    sim.levers_at(ComPort::com1, at(units), dit, dah);
  };
  // C: a squeeze from the dah, let go in the second dah (B adds the dit).
  levers(0, false, true);
  levers(1, true, true);
  levers(7, false, false);
  // Q: the dah held, the dit squeezed in during the second dah, let go in
  // the dit (B adds the dah).
  levers(14, false, true);
  levers(19, true, true);
  levers(22.5, false, false);
  while (sim.now() < at(28) + testing::seconds(2)) receive_run(200, 1);
  EXPECT_EQ(pane_text(), "cq \xDC");
  std::vector<platform::KeyerEdge> train;
  for (const auto& [down, up] :
       {std::pair{0, 3}, {4, 5}, {6, 9}, {10, 11}, {14, 17}, {18, 21}, {22, 23}, {24, 27}}) {
    train.push_back({at(down), true});
    train.push_back({at(up), false});
  }
  EXPECT_EQ(sim.keyer_edges(ComPort::com1), train);
}

// A clean text keyed by the PARIS rules at speeds of the receive speed
// menu's labels: decoded exactly in fixed mode, and in automatic mode
// (from the unit of 17 of a fresh start) exactly from the second word on.
TEST_F(ReceiverTest, CleanTextIsDecodedExactlyAtSeveralSpeeds) {
  const std::string text = "CQ CQ DE DL1ABC PSE K 73";
  struct Case {
    double wpm;
    std::uint8_t fixed_unit;  // the receive speed menu's value for it
  };
  const Case cases[] = {{10, 45}, {18, 28}, {28, 18}, {40, 12}};
  for (const Case& c : cases) {
    for (const bool automatic : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.wpm << " wpm, " << (automatic ? "auto" : "fixed"));
      program_state_reset();
      platform::SimMachine m;
      settings = settings_default_values;
      if (!automatic) {
        settings.receive_fixed_unit = c.fixed_unit;
        settings.receive_unit = c.fixed_unit;
      }
      pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
      testkit::Keying keying;
      keying.wpm = c.wpm;
      keying.start = testing::ms(100);
      const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
      testing::cts_key(m, ComPort::com1, timeline);
      // As the receive practice calls it, until the key has long been up.
      while (m.now() < timeline.end() + testing::seconds(2)) receive_run(200, 1);
      std::string shown = m.row_text(2);
      shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
      std::string expected;
      for (const char ch : text) expected += static_cast<char>(ch >= 'A' ? ch | 0x20 : ch);
      expected += " \xDC";
      if (automatic) {
        expected = expected.substr(expected.find(' '));
        ASSERT_GE(shown.size(), expected.size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - expected.size()), expected) << shown;
      } else {
        EXPECT_EQ(shown, expected);
      }
    }
  }
}

}  // namespace
}  // namespace beeplo
