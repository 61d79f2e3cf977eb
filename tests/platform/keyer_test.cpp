/*
 * Drives the keyer with lever positions at given times and checks the key-down and key-up edges it
 * makes. Time is whatever the caller passes in, so no clock is needed and the edges can be
 * compared to the nanosecond. Most mode cases turn the edges into a string of dots and dashes
 * first; the tests of weight, speed and straight keying compare the edges themselves. Calls must
 * go forward in time, as the keyer works through the marks and spaces due before a new lever
 * position counts.
 */
#include "platform/keyer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace beeplo::platform {
namespace {

constexpr Nanoseconds unit = keyer_unit_of_wpm(20);  // 60 ms

// Rounded, so a fraction such as 0.3 gives exactly 18,000,000 ns both as input and as expected
// edge.
Nanoseconds units(double n) { return static_cast<Nanoseconds>(std::llround(n * unit)); }

// The paddle's levers from a time on, in units.
struct LeverStep {
  // A step gives the state of both levers from then on, not a change, so a lever still held has to
  // be repeated as true.
  double at;
  bool first;
  bool second;
};

// No run_to is needed between steps, since levers_set itself brings the keyer up to the step's
// time. The last step must release both levers, or the keyer would still be keying after 1000
// units and fail the checks for rest.
std::vector<KeyerEdge> keyed(const KeyerSettings& settings, const std::vector<LeverStep>& steps) {
  Keyer keyer(settings);
  keyer.send_unit_set(unit);
  std::vector<KeyerEdge> edges;
  for (const LeverStep& s : steps) keyer.levers_set(units(s.at), s.first, s.second, &edges);
  keyer.run_to(units(1000), &edges);
  EXPECT_FALSE(keyer.next_deadline()) << "the keyer came to rest";
  EXPECT_FALSE(keyer.down());
  return edges;
}

// The element train read back at weight 50: '.' and '-' for a 1- and a
// 3-unit mark, the 1-unit space between two elements as nothing, any other
// gap as ' ', any other mark as '?'.
std::string elements(const std::vector<KeyerEdge>& edges) {
  // Takes the edges in pairs, down then up. With edges at 0, 1, 4 and 7 units, the marks are 1 and
  // 3 units and the gap between them 3, which reads ". -".
  std::string text;
  for (std::size_t i = 0; i + 1 < edges.size(); i += 2) {
    EXPECT_TRUE(edges[i].down && !edges[i + 1].down) << "edges alternate";
    if (i > 0 && edges[i].time - edges[i - 1].time != unit) text += ' ';
    const Nanoseconds mark = edges[i + 1].time - edges[i].time;
    text += mark == unit ? '.' : mark == 3 * unit ? '-' : '?';
  }
  return text;
}

// The other settings keep their defaults. The timelines count on this: weight 50 for whole-unit
// marks, and no speed of its own, so that the send unit applies.
KeyerSettings mode(KeyerMode m, bool swapped = false) {
  KeyerSettings s;
  s.mode = m;
  s.swapped = swapped;
  return s;
}

// One lever timeline and the train it should key; what names the case when it fails.
struct TimelineCase {
  const char* what;
  KeyerSettings settings;
  std::vector<LeverStep> levers;
  const char* train;
};

class KeyerTimeline : public testing::TestWithParam<TimelineCase> {};

// In the first two cases both levers go up at 3, inside the dah from 2 to 5. At 6 mode A stops,
// while mode B still keys the dit held when the dah began. A tap is different: pressed and let go
// within an element, it is remembered in both modes.
TEST_P(KeyerTimeline, MakesTheElementsOfItsMode) {
  const TimelineCase& c = GetParam();
  EXPECT_EQ(elements(keyed(c.settings, c.levers)), c.train) << c.what;
}

using enum KeyerMode;

// Dit 0-1 (space to 2), dah 2-5 (space to 6), and so on.
const TimelineCase timeline_cases[] = {
    {"A: a squeeze let go during the dah ends with the dah",
     mode(iambic_a),
     {{0, true, false}, {0.5, true, true}, {3, false, false}},
     ".-"},
    {"B: a squeeze let go during the dah keys one more dit",
     mode(iambic_b),
     {{0, true, false}, {0.5, true, true}, {3, false, false}},
     ".-."},
    {"A: a squeeze held alternates, let go in a dit's space",
     mode(iambic_a),
     {{0, true, true}, {7.5, false, false}},
     ".-."},
    {"B: the same squeeze keys the dah it held",
     mode(iambic_b),
     {{0, true, true}, {7.5, false, false}},
     ".-.-"},
    {"dot memory: a dit tapped during a dah follows it (A)",
     mode(iambic_a),
     {{0, false, true}, {1, true, true}, {1.5, false, true}, {2.5, false, false}},
     "-."},
    {"dot memory (B)",
     mode(iambic_b),
     {{0, false, true}, {1, true, true}, {1.5, false, true}, {2.5, false, false}},
     "-."},
    {"dash memory: a dah tapped in a dit's space follows it",
     mode(iambic_a),
     {{0, true, false}, {0.5, false, false}, {1.2, false, true}, {1.6, false, false}},
     ".-"},
    {"a tap shorter than a dit keys a whole dit",
     mode(iambic_b),
     {{0, true, false}, {0.2, false, false}},
     "."},
    {"a lever held repeats its element",
     mode(iambic_a),
     {{0, false, true}, {7.5, false, false}},
     "--"},
    {"a press in the space waits for the space's end",
     mode(iambic_a),
     {{0, true, false}, {0.5, false, false}, {1.5, false, true}, {2.5, false, false}},
     ".-"},
    {"a lever pressed after the train keys from rest at once",
     mode(iambic_a),
     {{0, true, false}, {0.5, false, false}, {4, false, true}, {5, false, false}},
     ". -"},
    {"Ultimatic: the lever pressed last repeats while both are held",
     mode(ultimatic),
     {{0, true, false}, {2.5, true, true}, {9.8, true, false}, {13.5, false, false}},
     "..--."},
    {"B on the same timeline alternates",
     mode(iambic_b),
     {{0, true, false}, {2.5, true, true}, {9.8, true, false}, {13.5, false, false}},
     "..-.-."},
    {"Ultimatic: a lever tapped during an element keys once after it",
     mode(ultimatic),
     {{0, false, true}, {1, true, true}, {1.5, false, true}, {9.5, false, false}},
     "-.-"},
    {"swapped: the first lever keys dahs",
     mode(iambic_a, true),
     {{0, true, false}, {3.5, false, false}},
     "-"},
    {"not swapped: the first lever keys dits",
     mode(iambic_a),
     {{0, true, false}, {3.5, false, false}},
     ".."},
    {"swapped: the second lever's tap is the dot memory",
     mode(iambic_b, true),
     {{0, true, false}, {1, true, true}, {1.5, true, false}, {2.5, false, false}},
     "-."},
};

// Ultimatic and mode B are given the same timeline on purpose. Both key dits at 0 and 2 and a dah
// at 4. At 8, with both levers held, Ultimatic repeats the dah and B turns to the dit.
INSTANTIATE_TEST_SUITE_P(Modes, KeyerTimeline, testing::ValuesIn(timeline_cases));

// Either lever holds the key down, so the second press at 0.7 and the first release at 1.1 make no
// edge. The tap from 2.2 to 2.25 stays 3 ms long: no element is completed and no space is added.
TEST(Keyer, StraightModeFollowsTheLeversExactly) {
  const std::vector<KeyerEdge> edges = keyed(mode(straight), {{0.3, true, false},
                                                              {0.7, true, true},
                                                              {1.1, false, true},
                                                              {1.9, false, false},
                                                              {2.2, false, true},
                                                              {2.25, false, false}});
  const std::vector<KeyerEdge> expected = {
      {units(0.3), true}, {units(1.9), false}, {units(2.2), true}, {units(2.25), false}};
  EXPECT_EQ(edges, expected);
}

// At weight 60 a mark gains 0.2 units and the space after it loses them: at 48 ms a unit the dit
// lasts 57.6 ms, and the dah still begins at 96 ms. The edges are compared directly, as elements()
// would read these marks as '?'.
TEST(Keyer, WeightMovesTimeFromTheSpaceToTheMarkAndKeepsThePeriod) {
  KeyerSettings s = mode(iambic_b);
  s.weight = 60;
  s.wpm = 25;  // its own unit, 48 ms, whatever the send unit
  const Nanoseconds u = 48'000'000;
  const std::vector<KeyerEdge> edges = keyed(s, {{0, true, true}, {0.1, false, false}});
  // Dit: 1.2 units down, 0.8 up; the dah held at its start follows it.
  const std::vector<KeyerEdge> expected = {
      {0, true}, {u * 12 / 10, false}, {2 * u, true}, {2 * u + u * 32 / 10, false}};
  EXPECT_EQ(edges, expected);
}

TEST(Keyer, KeysAtTheSendUnitUnlessGivenASpeedAndTakesAChangeAtTheNextElement) {
  Keyer keyer(mode(iambic_a));
  keyer.send_unit_set(30'000'000);
  std::vector<KeyerEdge> edges;
  keyer.levers_set(0, true, false, &edges);
  // Comes during the first dit, which still takes 30 ms down and 30 ms up; the next one has 50 ms
  // down.
  keyer.send_unit_set(50'000'000);  // the element keyed keeps its length
  // run_to includes the given moment. The space ends at 60 ms and the second dit starts, so the
  // release at that same time comes too late to stop it.
  keyer.run_to(60'000'000, &edges);
  keyer.levers_set(60'000'000, false, false, &edges);
  keyer.run_to(1'000'000'000, &edges);
  const std::vector<KeyerEdge> expected = {
      {0, true}, {30'000'000, false}, {60'000'000, true}, {110'000'000, false}};
  EXPECT_EQ(edges, expected);
}

// The dah pressed at 1 is down until 4 and its space lasts until 5. Letting go at 2 does not
// shorten it. The list of edges is left out here, so a caller may use just down() and
// next_deadline().
TEST(Keyer, DeadlinesAreTheEndsOfMarksAndSpacesAndNoneAtRest) {
  Keyer keyer(mode(iambic_b));
  keyer.send_unit_set(unit);
  EXPECT_FALSE(keyer.next_deadline());
  keyer.levers_set(units(1), false, true);
  EXPECT_TRUE(keyer.down());
  EXPECT_EQ(keyer.next_deadline(), units(4));
  keyer.levers_set(units(2), false, false);
  keyer.run_to(units(4));
  EXPECT_FALSE(keyer.down());
  EXPECT_EQ(keyer.next_deadline(), units(5));
  keyer.run_to(units(5));
  EXPECT_FALSE(keyer.next_deadline());
}

TEST(Keyer, ModeNamesReadBack) {
  for (const KeyerMode m : {iambic_a, iambic_b, ultimatic, straight}) {
    EXPECT_EQ(keyer_mode_parse(keyer_mode_name(m)), m);
  }
  // An unknown name gives an empty result, and the upper-case "A" is not taken as a mode.
  EXPECT_FALSE(keyer_mode_parse("c"));
  EXPECT_FALSE(keyer_mode_parse("A"));
}

}  // namespace
}  // namespace beeplo::platform
