// The whole-over reading of the hand key, from key timelines keyed by the
// PARIS rules and by seeded human fists.
#include "morse/over_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/human_fist.h"
#include "testkit/key_timeline.h"

namespace beeplo {
namespace {

// The marks of a timeline in ms, the last followed by the over's pause.
std::vector<KeyMark> marks_of(const testkit::KeyTimeline& timeline) {
  std::vector<KeyMark> marks;
  for (std::size_t i = 0; i + 1 < timeline.edges.size(); i += 2) {
    const double down = static_cast<double>(timeline.edges[i + 1].time - timeline.edges[i].time);
    const double up =
        i + 2 < timeline.edges.size()
            ? static_cast<double>(timeline.edges[i + 2].time - timeline.edges[i + 1].time)
            : 21 * down;
    marks.push_back({down / 1e6, up / 1e6});
  }
  return marks;
}

const testkit::MorseTable& table_with_signs() {
  static const testkit::MorseTable table = testkit::MorseTable::international()
                                               .with("<HH>", "........")
                                               .with("<BK>", "-...-.-")
                                               .with("<SK>", "...-.-");
  return table;
}

OverLexicon qso_lexicon() {
  OverLexicon lexicon;
  lexicon.words = {"TNX", "FER", "CALL", "DE", "K",   "BK",  "SK",   "NAME", "IS", "UR",
                   "RST", "GM",  "OM",   "ES", "73",  "HW",  "CPY",  "QTH",  "R",  "FB",
                   "PSE", "AGN", "TU",   "GL", "CUL", "5NN", "TEST", "CQ"};
  lexicon.calls = {"DL1ABC", "OM5JT", "W1AW", "K1ABC"};
  return lexicon;
}

std::string read(const std::string& text, testkit::Keying keying,
                 const OverLexicon& lexicon = qso_lexicon()) {
  keying.table = &table_with_signs();
  return read_over(marks_of(testkit::key_text(text, keying)), lexicon).text;
}

TEST(OverReading, EvenKeyingAtAnyWeightAndDashIsReadAsKeyed) {
  struct Case {
    double wpm, weight_units, dash_units;
  };
  const std::string text = "CQ CQ DE DL1ABC K1ABC UR RST 599 5NN NAME JOHANNES QTH BERLIN HW K";
  for (const Case& c : std::vector<Case>{
           {12, 0, 3}, {20, 0.33, 3}, {28, -0.33, 3}, {35, 0, 2.5}, {40, 0.2, 4}, {18, 0, 3}}) {
    testkit::Keying keying;
    keying.wpm = c.wpm;
    keying.weight_units = c.weight_units;
    keying.dash_units = c.dash_units;
    EXPECT_EQ(read(text, keying),
              "cq cq de dl1abc k1abc ur rst 599 5nn name johannes qth berlin hw k")
        << c.wpm << " wpm, weight " << c.weight_units << ", dash " << c.dash_units;
  }
}

// Word gaps of four units, as people key them: split where the lexicon
// explains the words, kept as keyed where it does not.
TEST(OverReading, RunTogetherWordsAreSplitByTheLexicon) {
  testkit::Keying keying;
  keying.wpm = 20;
  keying.word_gap_units = 4;
  keying.character_gap_units = 3;
  const OverReading reading =
      read_over(marks_of(testkit::key_text("TNX FER CALL OM5JT DE DL1ABC", keying)), qso_lexicon());
  EXPECT_EQ(reading.text, "tnx fer call om5jt de dl1abc");
  ASSERT_EQ(reading.words.size(), 6u);
  EXPECT_NEAR(reading.words[1].gap_units, 4, 0.1);
  EXPECT_TRUE(reading.words[1].known);
  // A character gap keyed long inside a name no lexicon has stays inside.
  testkit::Keying long_gaps = keying;
  long_gaps.character_gap_units = 3.6;
  long_gaps.word_gap_units = 7;
  EXPECT_EQ(read("NAME JOHANNES", long_gaps), "name johannes");
  // A word keyed twice run together is two.
  EXPECT_EQ(read("PETER PETER", keying), "peter peter");
  // Words no lexicon has one after another, four units apart, stay apart.
  EXPECT_EQ(read("QTH BAD TOELZ NEAR MUNICH", keying), "qth bad toelz near munich");
}

// One length keyed near the other class's, in an over keyed evenly
// otherwise: the reading that makes the lexicon's words wins over the
// length's nearer class, and a length far enough stays as keyed.
TEST(OverReading, ALengthNearTheOtherClassIsReadAsTheLexiconsWordNeedsIt) {
  struct Case {
    const char* text;
    std::size_t mark;  // the mark changed (from 0), and its new length in units
    double down_units;
    double up_units;  // and the gap after it; 0 leaves each as keyed
    const char* read;
  };
  const Case cases[] = {
      {"TNX FER CALL", 0, 1.7, 0, "tnx fer call"},                       // T's dash keyed short
      {"UR RST 599 DE DL1ABC K", 22, 1.5, 0, "ur rst 599 de dl1abc k"},  // 9's dot long
      {"NAME IS PETER", 3, 0, 3.3, "name is peter"},  // NAME's A and M apart by 3.3
      {"TNX FER CALL", 8, 0, 1.8, "tnx fer call"},    // inside F: a gap near a character's
      {"NAME IS PETER", 6, 0, 3.6, "name is peter"},  // IS keyed 3.6 after NAME
      {"QTH MUNICH PETER BERLIN", 8, 0, 5, "qth munich peter berlin"},  // words no lexicon has
      {"QTH MUNICH PETER BERLIN", 8, 0, 4.3, "qth munich peter berlin"},
      {"HW CPY", 3, 0, 3.8, "hw cpy"},                 // H and W 3.8 apart, CPY 5 after
      {"UR 579 579", 10, 0, 4.2, "ur 579 579"},        // a long gap inside a report
      {"UR 579 579", 7, 2.0, 0, "ur 579 579"},         // a dot of 5 near a dash
      {"NAME JOHANNES", 10, 0, 1.8, "name johannes"},  // J and O close, in a name
  };
  for (const Case& c : cases) {
    testkit::Keying keying;
    keying.wpm = 20;
    keying.word_gap_units = 5;
    std::vector<KeyMark> marks = marks_of(testkit::key_text(c.text, keying));
    ASSERT_LT(c.mark, marks.size()) << c.text;
    const double unit = 60;  // ms at 20 wpm
    if (c.down_units > 0) marks[c.mark].down = c.down_units * unit;
    if (c.up_units > 0) marks[c.mark].up = c.up_units * unit;
    EXPECT_EQ(read_over(marks, qso_lexicon()).text, c.read)
        << c.text << ": mark " << c.mark << " " << c.down_units << "/" << c.up_units;
  }
}

TEST(OverReading, TheErrorSignTakesBackTheWordBefore) {
  testkit::Keying keying;
  keying.wpm = 20;
  const OverReading dots = read_over(marks_of(testkit::key_text("NAME IS JIHN <HH> JOHN JOHN",
                                                                [&] {
                                                                  testkit::Keying k = keying;
                                                                  k.table = &table_with_signs();
                                                                  return k;
                                                                }())),
                                     qso_lexicon());
  EXPECT_EQ(dots.text, "name is john john");
  EXPECT_EQ(dots.taken_back, std::vector<std::string>{"jihn"});
  EXPECT_EQ(read("NAME IS JIHN EEEEEEEE JOHN", keying), "name is john");
  EXPECT_EQ(read("RST 579 EEEEEE 599", keying), "rst 599");
  EXPECT_EQ(read("GL E E", keying), "gl e e") << "dit dit is no error sign";
}

TEST(OverReading, BkAndSkAreToldByTheGapInside) {
  testkit::Keying keying;
  keying.wpm = 22;
  EXPECT_EQ(read("OK <BK>", keying), "ok bk") << "BK keyed as one sign";
  EXPECT_EQ(read("OK BK", keying), "ok bk");
  EXPECT_EQ(read("73 <SK>", keying), "73 @") << "SK as one sign: the prosign";
}

// The first word keyed at half the speed of the rest, and a speed that
// drifts by a fifth within the over.
TEST(OverReading, EachPartIsReadAtItsOwnSpeed) {
  testkit::Keying slow_first;
  slow_first.wpm = 28;
  slow_first.steps = {{0, 0.5}, {6, 2}};
  EXPECT_EQ(read("DL1ABC DE W1AW UR RST 599 5NN K", slow_first), "dl1abc de w1aw ur rst 599 5nn k");
  for (double drift : {-0.2, 0.2}) {
    testkit::Keying drifting;
    drifting.wpm = 20;
    drifting.drift = drift;
    EXPECT_EQ(read("CQ CQ DE DL1ABC DL1ABC TNX FER CALL UR RST 599 HW CPY K", drifting),
              "cq cq de dl1abc dl1abc tnx fer call ur rst 599 hw cpy k")
        << drift;
  }
}

// Seeded human fists (jitter 10 %, weights, dash ratios, word gaps of 4 to
// 5 units, drift, a slow first word): every over read whole.
TEST(OverReading, HumanFistsAtTenPerCentJitterAreReadWhole) {
  const std::vector<std::string> overs = {"W1AW DE DL1ABC GM OM TNX FER CALL UR RST 579 K",
                                          "OM5JT DE DL1ABC R TNX ES 73 TU", "CQ TEST DL1ABC",
                                          "K1ABC 5NN 123"};
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    const testkit::Fist fist = testkit::human_fist(seed, 0.1);
    for (const std::string& over : overs) {
      const testkit::Keying keying = testkit::fist_keying(fist, over, 20, 0, seed);
      std::string meant;
      for (char c : over) meant += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      EXPECT_EQ(read_over(marks_of(testkit::key_text(over, keying)), qso_lexicon()).text, meant)
          << "seed " << seed << ": " << fist.describe();
    }
  }
}

// Names, towns and rigs the trainer gives are known, a little less than
// the vocabulary: keyed with word gaps hardly longer than the character
// gaps, they are split where without them the letters run together.
TEST(OverReading, NamesTownsAndRigsTheTrainerGivesAreKnown) {
  testkit::Keying keying;
  keying.wpm = 20;
  keying.character_gap_units = 3;
  keying.word_gap_units = 3.7;
  OverLexicon told = qso_lexicon();
  told.names = {"PETER", "NEW YORK", "IC7300"};
  EXPECT_EQ(read("NAME PETER QTH NEW YORK IC7300 K", keying, told),
            "name peter qth new york ic7300 k");
  EXPECT_EQ(read("NAME PETER QTH NEW YORK IC7300 K", keying, qso_lexicon()),
            "name peter qth newyorkic7300 k");
}

TEST(OverReading, NothingKeyedReadsNothing) {
  EXPECT_EQ(read_over({}, qso_lexicon()).text, "");
  EXPECT_EQ(read_over({{0, 100}}, qso_lexicon()).text, "");
  const OverReading one = read_over({{60, 2000}}, qso_lexicon());
  EXPECT_EQ(one.text, "e") << "one mark alone is a dot";
}

}  // namespace
}  // namespace beeplo
