#include "testkit/key_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/human_fist.h"
#include "testkit/random.h"

namespace beeplo::testkit {
namespace {

// A timeline unit by unit: '=' while the key is down, '_' while up.
std::string units_of(const KeyTimeline& t, double unit) {
  std::string out;
  for (std::size_t i = 0; i + 1 < t.edges.size(); ++i) {
    const double units = static_cast<double>(t.edges[i + 1].time - t.edges[i].time) / unit;
    out += std::string(static_cast<std::size_t>(std::lround(units)), t.edges[i].down ? '=' : '_');
  }
  return out;
}

// Each edge lies within 1 ns of a whole number of units from the start.
void expect_on_unit_grid(const KeyTimeline& t, Nanoseconds start, double unit) {
  for (const KeyEdge& edge : t.edges) {
    const double units = static_cast<double>(edge.time - start) / unit;
    EXPECT_NEAR(static_cast<double>(edge.time - start), std::round(units) * unit, 1.0);
  }
}

TEST(KeyTimelineTest, NominalLengthsAtEverySpeed) {
  // PARIS PARIS: 50 units a word, the last word gap not keyed.
  const std::string paris = "=_===_===_=___=_===___=_===_=___=_=___=_=_=";
  for (const double wpm : {5.0, 7.0, 13.0, 20.0, 27.5, 33.0, 45.0, 50.0}) {
    SCOPED_TRACE(wpm);
    Keying keying;
    keying.wpm = wpm;
    keying.start = 123'456'789;
    const KeyTimeline t = key_text("paris Paris", keying);
    ASSERT_EQ(t.edges.size(), 2u * 2 * 14);  // 14 elements a word
    EXPECT_EQ(t.edges.front(), (KeyEdge{keying.start, true}));
    EXPECT_EQ(units_of(t, unit_ns(wpm)), paris + "_______" + paris);
    expect_on_unit_grid(t, keying.start, unit_ns(wpm));
    EXPECT_NEAR(static_cast<double>(t.end() - keying.start), 93 * unit_ns(wpm), 1.0);
    for (std::size_t i = 0; i < t.edges.size(); ++i) EXPECT_EQ(t.edges[i].down, i % 2 == 0);
  }
}

TEST(KeyTimelineTest, CharactersKnowTheirSpanWordAndSpeed) {
  Keying keying;
  keying.start = 1'000'000'000;
  const KeyTimeline t = key_text(" CQ <AR>  K ", keying);
  EXPECT_EQ(t.text(), "CQ <AR> K");
  ASSERT_EQ(t.characters.size(), 4u);
  const double unit = unit_ns(20);
  const auto at = [&](double units) { return keying.start + std::llround(units * unit); };
  // C -.-. is 11 units, then 3; Q --.- 13, then 7; <AR> .-.-. 13, then 7; K.
  const std::vector<KeyedCharacter> expected = {{"C", 0, at(0), at(11), 20},
                                                {"Q", 0, at(14), at(27), 20},
                                                {"<AR>", 1, at(34), at(47), 20},
                                                {"K", 2, at(54), at(63), 20}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(t.characters[i].symbol, expected[i].symbol);
    EXPECT_EQ(t.characters[i].word, expected[i].word);
    EXPECT_EQ(t.characters[i].start, expected[i].start) << i;
    EXPECT_EQ(t.characters[i].end, expected[i].end) << i;
    EXPECT_EQ(t.characters[i].wpm, expected[i].wpm);
  }
  EXPECT_TRUE(key_text(" \t ", keying).edges.empty());
  EXPECT_EQ(key_text("", keying).end(), 0);
}

TEST(KeyTimelineTest, SpacingAndTableCanBeTheProgramsOwn) {
  // The program's sender with an extra space of 3: 6 units between
  // characters, 21 between words; '@' is its end of work.
  Keying keying;
  keying.character_gap_units = 6;
  keying.word_gap_units = 21;
  keying.table = &MorseTable::program_signs();
  const KeyTimeline t = key_text("EE @", keying);
  EXPECT_EQ(units_of(t, unit_ns(20)),
            "=" + std::string(6, '_') + "=" + std::string(21, '_') + "=_=_=_===_=_===");
  EXPECT_EQ(t.text(), "EE @");
}

TEST(KeyTimelineTest, RefusesWhatItCannotKey) {
  EXPECT_THROW(key_text("CQ!"), std::invalid_argument);
  EXPECT_THROW(key_text("@"), std::invalid_argument);  // not international
  Keying keying;
  keying.wpm = 0;
  EXPECT_THROW(key_text("E", keying), std::invalid_argument);
  keying = {};
  keying.gap_jitter = -0.1;
  EXPECT_THROW(key_text("E", keying), std::invalid_argument);
  keying = {};
  keying.steps = {{1, 0}};
  EXPECT_THROW(key_text("E", keying), std::invalid_argument);
}

// Every length of a jittered timeline over the same length at no jitter,
// elements and gaps apart.
struct Ratios {
  std::vector<double> elements;
  std::vector<double> gaps;
};

Ratios ratios(const KeyTimeline& jittered, const KeyTimeline& nominal) {
  Ratios r;
  for (std::size_t i = 0; i + 1 < nominal.edges.size(); ++i) {
    const auto length = [&](const KeyTimeline& t) {
      return static_cast<double>(t.edges[i + 1].time - t.edges[i].time);
    };
    (nominal.edges[i].down ? r.elements : r.gaps).push_back(length(jittered) / length(nominal));
  }
  return r;
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

double deviation(const std::vector<double>& v) {
  const double m = mean(v);
  double sum = 0;
  for (const double x : v) sum += (x - m) * (x - m);
  return std::sqrt(sum / static_cast<double>(v.size() - 1));
}

// A text of many characters, so the statistics settle.
std::string long_text() {
  Random random(3);
  std::string text;
  for (int i = 0; i < 800; ++i) {
    text += (i % 5 == 4) ? ' ' : static_cast<char>('A' + random.below(26));
  }
  return text;
}

TEST(KeyTimelineTest, JitterHasTheSpreadAsked) {
  const std::string text = long_text();
  const KeyTimeline nominal = key_text(text);
  struct Case {
    double elements;
    double gaps;
  };
  for (const Case& c : {Case{0.05, 0.05}, Case{0.10, 0}, Case{0, 0.15}, Case{0.20, 0.20}}) {
    SCOPED_TRACE(testing::Message() << c.elements << " / " << c.gaps);
    Keying keying;
    keying.element_jitter = c.elements;
    keying.gap_jitter = c.gaps;
    keying.seed = 11;
    const Ratios r = ratios(key_text(text, keying), nominal);
    ASSERT_GT(r.elements.size(), 1500u);
    // Standard errors of the mean about 0.005, of the deviation about 4 %.
    EXPECT_NEAR(mean(r.elements), 1, 0.02);
    EXPECT_NEAR(mean(r.gaps), 1, 0.02);
    EXPECT_NEAR(deviation(r.elements), c.elements, 0.15 * c.elements + 1e-7);
    EXPECT_NEAR(deviation(r.gaps), c.gaps, 0.15 * c.gaps + 1e-7);
  }
}

TEST(KeyTimelineTest, NoLengthBelowTheMinimum) {
  const std::string text = long_text();
  const KeyTimeline nominal = key_text(text);
  Keying keying;
  keying.element_jitter = 1.0;
  keying.gap_jitter = 1.0;
  const Ratios r = ratios(key_text(text, keying), nominal);
  std::size_t at_minimum = 0;
  for (const std::vector<double>* v : {&r.elements, &r.gaps}) {
    for (const double x : *v) {
      EXPECT_GE(x, 0.25 - 1e-6);
      if (x < 0.25 + 1e-6) ++at_minimum;
    }
  }
  // A normal deviate below -0.75 is about 23 % of them.
  EXPECT_GT(at_minimum, (r.elements.size() + r.gaps.size()) / 6);
}

TEST(KeyTimelineTest, DriftChangesSpeedLinearlyOverTheCharacters) {
  Keying keying;
  keying.drift = 1;  // 20 wpm to 40 wpm
  const KeyTimeline t = key_text("EEEEEEEEEEE", keying);
  ASSERT_EQ(t.characters.size(), 11u);
  for (std::size_t i = 0; i < t.characters.size(); ++i) {
    const double wpm = 20 + 2 * static_cast<double>(i);
    EXPECT_DOUBLE_EQ(t.characters[i].wpm, wpm);
    EXPECT_NEAR(static_cast<double>(t.characters[i].end - t.characters[i].start), unit_ns(wpm),
                1.0);
  }
}

TEST(KeyTimelineTest, SpeedStepFromACharacterOn) {
  for (const double factor : {1.5, 2.0, 3.0}) {
    SCOPED_TRACE(factor);
    Keying keying;
    keying.steps = {{4, factor}};
    const KeyTimeline t = key_text("SSSS SSSS", keying);
    const double before = unit_ns(20);
    const double after = unit_ns(20 * factor);
    for (std::size_t i = 0; i < t.characters.size(); ++i) {
      const double unit = i < 4 ? before : after;
      EXPECT_NEAR(static_cast<double>(t.characters[i].end - t.characters[i].start), 5 * unit, 1.0);
    }
    // The word gap before the step is still at the old speed.
    EXPECT_NEAR(static_cast<double>(t.characters[4].start - t.characters[3].end), 7 * before, 1.0);
    EXPECT_NEAR(static_cast<double>(t.characters[5].start - t.characters[4].end), 3 * after, 1.0);
  }
}

TEST(KeyTimelineTest, SameSeedSameTimelineOnEveryMachine) {
  Keying keying;
  keying.element_jitter = 0.1;
  keying.gap_jitter = 0.1;
  keying.seed = 7;
  const KeyTimeline t = key_text("PARIS", keying);
  EXPECT_EQ(t.edges, key_text("PARIS", keying).edges);
  // Fixed values: our own generator and normal deviates, in IEEE
  // arithmetic, give these wherever the tests are built.
  const std::vector<Nanoseconds> first = {0,         65786171,  119403652, 293932910,
                                          347339094, 532825392, 603075309, 652869195};
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(t.edges[i].time, first[i]) << i;
  Random random(7);
  EXPECT_EQ(random.next(), 12923355070828475994ull);

  keying.seed = 8;
  EXPECT_NE(key_text("PARIS", keying).edges, t.edges);
}

TEST(KeyTimelineTest, JitterScalesTheSameDraws) {
  // Each length takes its draw whatever the jitter, so twice the jitter
  // doubles every deviation from nominal: cases differ only in spread.
  const KeyTimeline nominal = key_text("CQ DE DL1ABC");
  Keying small;
  small.element_jitter = 0.05;
  small.gap_jitter = 0.05;
  Keying large = small;
  large.element_jitter = 0.1;
  large.gap_jitter = 0.1;
  const Ratios a = ratios(key_text("CQ DE DL1ABC", small), nominal);
  const Ratios b = ratios(key_text("CQ DE DL1ABC", large), nominal);
  for (std::size_t i = 0; i < a.elements.size(); ++i) {
    EXPECT_NEAR(b.elements[i] - 1, 2 * (a.elements[i] - 1), 1e-6);
  }
  for (std::size_t i = 0; i < a.gaps.size(); ++i)
    EXPECT_NEAR(b.gaps[i] - 1, 2 * (a.gaps[i] - 1), 1e-6);
}

TEST(RandomTest, NaturalLogAndNormalDeviates) {
  for (const double x : {1e-300, 1e-9, 0.1, 0.5, 0.7071, 1.0, 1.5, 2.0, 10.0, 1e12}) {
    EXPECT_NEAR(natural_log(x), std::log(x), 1e-15 * std::max(1.0, std::abs(std::log(x)))) << x;
  }
  Random random(5);
  std::vector<double> v(20000);
  for (double& x : v) x = random.gaussian();
  EXPECT_NEAR(mean(v), 0, 0.03);
  EXPECT_NEAR(deviation(v), 1, 0.02);
  std::size_t beyond_two = 0;
  for (const double x : v) beyond_two += std::abs(x) > 2;
  EXPECT_NEAR(static_cast<double>(beyond_two) / static_cast<double>(v.size()), 0.0455, 0.006);
}

}  // namespace
}  // namespace beeplo::testkit

namespace beeplo::testkit {
namespace {

// A weight lengthens every mark by what it takes from the gap after it; a
// dash of other than three dots.
TEST(KeyTimelineTest, WeightAndDashRatio) {
  Keying keying;
  keying.wpm = 20;
  keying.weight_units = 0.2;
  keying.dash_units = 3.5;
  const KeyTimeline t = key_text("AN E", keying);
  std::vector<double> lengths;
  for (std::size_t i = 0; i + 1 < t.edges.size(); ++i) {
    lengths.push_back(static_cast<double>(t.edges[i + 1].time - t.edges[i].time) / unit_ns(20));
  }
  const std::vector<double> expected = {1.2, 0.8, 3.7, 2.8, 3.7, 0.8, 1.2, 6.8, 1.2};
  ASSERT_EQ(lengths.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(lengths[i], expected[i], 1e-6) << i;
}

// The fists drawn for the tests and benchmarks keep to their ranges, the
// same for a seed, and key the first word slower where they say so.
TEST(HumanFistTest, DrawnWithinTheirRangesAndReplayedBySeed) {
  int slow_first = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const Fist fist = human_fist(seed, 0.15);
    SCOPED_TRACE(fist.describe());
    EXPECT_EQ(fist.jitter, 0.15);
    EXPECT_TRUE(fist.weight >= 45 && fist.weight <= 60);
    EXPECT_TRUE(fist.dash_ratio >= 2.6 && fist.dash_ratio <= 3.6);
    EXPECT_TRUE(fist.word_gap_units >= 4 && fist.word_gap_units <= 5);
    EXPECT_TRUE(fist.drift >= -0.2 && fist.drift <= 0.2);
    EXPECT_TRUE(fist.first_word == 1 || (fist.first_word >= 0.7 && fist.first_word <= 0.9));
    slow_first += fist.first_word < 1;
    EXPECT_EQ(human_fist(seed, 0.15).describe(), fist.describe());
  }
  EXPECT_EQ(slow_first, 100);
  Fist fist;
  fist.first_word = 0.5;
  const KeyTimeline t = key_text("TT EE", fist_keying(fist, "TT EE", 20, 0, 1));
  ASSERT_EQ(t.characters.size(), 4u);
  EXPECT_DOUBLE_EQ(t.characters[0].wpm, 10);
  EXPECT_DOUBLE_EQ(t.characters[1].wpm, 10);
  EXPECT_DOUBLE_EQ(t.characters[2].wpm, 20);
}

}  // namespace
}  // namespace beeplo::testkit
