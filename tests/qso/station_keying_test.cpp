#include "qso/station_keying.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "morse/keying.h"
#include "testkit/key_timeline.h"
#include "testkit/morse_code.h"
#include "testkit/morse_decoder.h"
#include "text/text.h"

namespace beeplo::qso {
namespace {

// Farnsworth spacing: the characters at their speed, the gaps between
// them longer by the extra space (three times as much between words).
TEST(StationKeyingTest, ExtraSpaceLengthensOnlyTheGapsBetweenCharactersAndWords) {
  Transmission t;
  t.text = "EE T";
  t.wpm = 20;  // 60 ms a unit
  for (const int extra : {0, 2}) {
    t.extra_space = extra;
    const std::vector<platform::SignalMark> marks = station_marks(t);
    ASSERT_EQ(marks.size(), 3u);
    const std::int64_t unit = 60'000'000;
    EXPECT_EQ(marks[0].up - marks[0].down, unit);
    EXPECT_EQ(marks[1].down - marks[0].up, (3 + extra) * unit);
    EXPECT_EQ(marks[2].down - marks[1].up, (7 + 3 * extra) * unit);
    EXPECT_EQ(marks[2].up - marks[2].down, 3 * unit);
  }
}

// The station's hand, measured: the test kit's decoder reads every fist's
// keying back as sent and at its speed; the lengths keyed are those of the
// setting (the dots' spread its jitter, their length one unit and its
// weight, the word gaps its word gap less the weight).
TEST(StationKeyingTest, EachFistKeysAsItsSettingSaysAndIsReadBack) {
  const std::string text =
      "W1AW DE DL2XYZ R TNX FER CALL = UR RST 579 579 = NAME HANS HANS = QTH MUENCHEN = HW? KN";
  const double unit = 50'000'000;  // 24 wpm
  for (const Fist fist : {Fist::even, Fist::typical, Fist::heavy}) {
    const FistFigures figures = fist_figures(fist);
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      SCOPED_TRACE(std::string(fist_name(fist)) + ", seed " + std::to_string(seed));
      Transmission t;
      t.text = text;
      t.wpm = 24;
      t.fist = fist;
      t.fist_seed = seed;
      const std::vector<platform::SignalMark> marks = station_marks(t);
      std::vector<testkit::KeyEdge> edges;
      for (const platform::SignalMark& m : marks) {
        edges.push_back({m.down, true});
        edges.push_back({m.up, false});
      }
      const testkit::DecodedSignal decoded =
          testkit::decode_edges(edges, testkit::MorseTable::international());
      const std::string sent =
          "W1AW DE DL2XYZ R TNX FER CALL = UR RST 579 579 = NAME HANS HANS = QTH MUENCHEN = HW? KN";
      // A heavy hand is hard to copy: a character or two may go wrong.
      EXPECT_LE(text::edit_distance(decoded.text, sent), fist == Fist::heavy ? 3 : 0)
          << decoded.text;
      EXPECT_NEAR(decoded.wpm, 24, 24 * 0.08);
      // The marks by the keying of the text: dots, and the word gaps.
      std::vector<double> dots;
      std::vector<double> word_gaps;
      std::size_t mark = 0;
      for (const KeyStretch& stretch : keying_of(t.text)) {
        if (stretch.on) {
          if (stretch.units == 1)
            dots.push_back(static_cast<double>(marks[mark].up - marks[mark].down) / unit);
          ++mark;
        } else if (stretch.units == 7) {
          word_gaps.push_back(static_cast<double>(marks[mark].down - marks[mark - 1].up) / unit);
        }
      }
      ASSERT_EQ(mark, marks.size());
      const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (const double x : v) sum += x;
        return sum / static_cast<double>(v.size());
      };
      const double dot = mean(dots);
      double square = 0;
      for (const double d : dots) square += (d - dot) * (d - dot);
      const double spread = std::sqrt(square / static_cast<double>(dots.size()));
      EXPECT_NEAR(dot, 1 + figures.weight, 0.05);
      EXPECT_NEAR(spread, figures.jitter, 0.04);
      EXPECT_NEAR(mean(word_gaps), figures.word_units - figures.weight, 0.5);
    }
  }
  EXPECT_LT(fist_figures(Fist::typical).jitter, fist_figures(Fist::heavy).jitter);
}

}  // namespace
}  // namespace beeplo::qso
