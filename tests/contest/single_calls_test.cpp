// Single Calls: the ladder's speed steps, points and runs, and the best
// scores.
#include "contest/model/single_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace beeplo::contest {
namespace {

// The calls in order, whatever the draw.
CallDraw in_order(std::vector<std::string> calls) {
  // The counter is shared, so copies of the returned draw go on through one sequence. The number
  // handed to the draw is ignored, and the index wraps at the end of the list, so the list must
  // hold at least one call.
  auto next = std::make_shared<std::size_t>(0);
  return
      [calls = std::move(calls), next](std::uint64_t) { return calls[(*next)++ % calls.size()]; };
}

TEST(LadderTest, StepsTwoAndAHalfPercentOfTheSpeedWithinItsLimits) {
  struct Case {
    int cpm;
    bool right;
    int next;
  };
  // The step is rounded to a whole cpm: 2.5 at 100 becomes 3, and 3.75 at 150 becomes 4. At 26
  // even 0.65 counts as 1. The limits cut the result afterwards: 990 + 25 would be 1015 and stays
  // at 999.
  const Case cases[] = {
      {100, true, 103}, {100, false, 97}, {150, true, 154}, {150, false, 146}, {400, true, 410},
      {25, false, 25},  {26, false, 25},  {30, true, 31},   {999, true, 999},  {990, true, 999},
  };
  for (const Case& c : cases) EXPECT_EQ(ladder_next_cpm(c.cpm, c.right), c.next) << c.cpm;
}

// Points are characters times cpm, the stroke counted too: K1ABC/P is 7 * 100. Halving drops the
// remainder: 5 * 101 = 505 gives 252.
TEST(LadderTest, PointsGrowWithLengthAndSpeedAndARepeatHalvesThem) {
  EXPECT_EQ(ladder_points("K1ABC", 100, false), 500);
  EXPECT_EQ(ladder_points("K1ABC", 200, false), 1000);
  EXPECT_EQ(ladder_points("K1ABC/P", 100, false), 700);
  EXPECT_EQ(ladder_points("K1ABC", 101, true), 252);
}

TEST(SingleCallsTest, ARunClimbsOnRightCopiesAndFallsOnWrongOnes) {
  SingleCalls run(in_order({"DL1ABC", "K1ABC/P", "OH2BH", "F/G3XYZ"}), 1, 100, 4);
  EXPECT_EQ(run.number(), 1);
  EXPECT_EQ(run.call(), "DL1ABC");
  EXPECT_EQ(run.speed_cpm(), 100);

  const CallResult& first = run.submit("dl1abc");
  EXPECT_TRUE(first.right);
  EXPECT_EQ(first.points, 600);
  // A result keeps the speed its call was keyed at; the step up to 103 applies to the next call.
  EXPECT_EQ(first.speed_cpm, 100);
  EXPECT_EQ(run.speed_cpm(), 103);

  EXPECT_EQ(run.call(), "K1ABC/P");
  EXPECT_TRUE(run.repeat());
  EXPECT_FALSE(run.repeat());  // one repeat a call
  const CallResult& second = run.submit("K1ABC/P");
  EXPECT_TRUE(second.repeated);
  // 721 / 2 gives 360, the figure used in the sum of the score below.
  EXPECT_EQ(second.points, 7 * 103 / 2);
  EXPECT_EQ(run.speed_cpm(), 106);

  const CallResult& third = run.submit("OH2B");
  EXPECT_FALSE(third.right);
  EXPECT_EQ(third.points, 0);
  EXPECT_EQ(third.typed, "OH2B");
  EXPECT_EQ(error_count(third.marks), 1);
  EXPECT_EQ(run.speed_cpm(), 103);

  EXPECT_FALSE(run.repeated());  // the next call starts without its repeat
  run.submit("F/G3XYZ");
  EXPECT_TRUE(run.finished());
  EXPECT_FALSE(run.repeat());
  EXPECT_EQ(run.results().size(), 4U);
  EXPECT_EQ(run.submit("more").number, 4);  // nothing after the end
  EXPECT_EQ(run.results().size(), 4U);

  EXPECT_EQ(run.right_count(), 3);
  // The wrong third call adds nothing, so the sum is 600 + 360 + 721 = 1681.
  EXPECT_EQ(run.score(), 600 + 360 + 7 * 103);
  // OH2BH was sent at 106 but copied wrong, and only right copies raise the top speed.
  EXPECT_EQ(run.top_cpm(), 103);
  EXPECT_EQ(run.best_entry(1'700'000'000),
            (BestScore{run.score(), 103, 1'700'000'000, Mode::single_calls}));
}

TEST(SingleCallsTest, AFullRunIsFiftyCallsEachOnceAndReplaysForItsSeed) {
  std::vector<std::string> list;
  // The digit runs through 0 to 9 and the last letter changes every ten calls, A to T, so the 200
  // calls are all different: i = 57 gives K7AF. The count of distinct calls below depends on this.
  for (int i = 0; i < 200; ++i)
    list.push_back("K" + std::to_string(i % 10) + "A" +
                   std::string(1, static_cast<char>('A' + i / 10)));
  SingleCalls run(calls_from_list(list), 99, 20 * 5);
  SingleCalls again(calls_from_list(list), 99, 20 * 5);
  SingleCalls other(calls_from_list(list), 100, 20 * 5);
  std::set<std::string> sent;
  bool differs = false;
  // The three runs move in lockstep, since each submit brings up that run's next call. One
  // differing call is enough to tell seed 100 from seed 99.
  while (!run.finished()) {
    EXPECT_EQ(run.call(), again.call());
    differs = differs || run.call() != other.call();
    sent.insert(run.call());
    run.submit(run.call());
    again.submit(again.call());
    other.submit(other.call());
  }
  EXPECT_EQ(run.results().size(), 50U);
  EXPECT_EQ(sent.size(), 50U);
  EXPECT_TRUE(differs);
  // Fifty steps of 2.5 % multiply the speed by about 3.4, so 100 cpm ends near 340.
  EXPECT_GT(run.speed_cpm(), 300);  // fifty right: well up the ladder
}

TEST(SingleCallsTest, StartSpeedIsKeptOnTheLadder) {
  EXPECT_EQ(SingleCalls(in_order({"K1ABC"}), 1, 5).speed_cpm(), ladder_min_cpm);
  EXPECT_EQ(SingleCalls(in_order({"K1ABC"}), 1, 5000).speed_cpm(), ladder_max_cpm);
}

// The fist's mark: a quarter for each figure, full near the ideal, none
// far from it, evenly between; the call's speed is 30 wpm (150 cpm).
TEST(EchoLadderTest, AFistsMarkTakesAQuarterForEachFigure) {
  struct Case {
    FistFigures fist;
    int mark;
    const char* what;
  };
  // The figures are speed in wpm, dash to dot ratio, weight and spread. The speed cases fit a full
  // quarter up to 5 % off and none from 50 %: 22.5 is 25 % off, which leaves 25/45 = 5/9 of 25,
  // and 75 + 13.9 rounds to 89. A mark of 87.5 rounds up to 88.
  const Case cases[] = {
      {{30, 3, 50, 0}, 100, "even, at the call's speed"},
      {{31.5, 3.3, 45, 10}, 100, "within every allowance"},
      {{15, 3, 50, 0}, 75, "half the speed: no speed quarter"},
      {{22.5, 3, 50, 0}, 89, "a quarter slow: 5/9 of the quarter, rounded"},
      {{30, 1.8, 50, 0}, 85, "dash:dot 1.8: 40 % off, 2/5 of the quarter"},
      {{30, 5, 50, 0}, 75, "dash:dot 5: none"},
      {{30, 3, 65, 0}, 88, "weight 65: half the quarter"},
      {{30, 3, 50, 25}, 88, "spread 25 %: half the quarter"},
      {{60, 6, 80, 50}, 0, "nothing near"},
  };
  for (const Case& c : cases) EXPECT_EQ(fist_mark(c.fist, 150), c.mark) << c.what;
}

// On the echo ladder the speed steps as for a typed copy; a right echo
// scores half for being right and half by its fist; the run has its own
// list.
TEST(EchoLadderTest, ARunStepsAsTypedOneAndScoresTheFist) {
  SingleCalls run(in_order({"DL1ABC", "K1ABC", "OH2BH"}), 1, 100, 3, false, true);
  EXPECT_TRUE(run.echo());
  const CallResult& first = run.submit("dl1abc", 100);
  EXPECT_EQ(first.points, 600);
  EXPECT_EQ(first.fist, 100);
  EXPECT_EQ(run.speed_cpm(), 103);
  const CallResult& second = run.submit("k1abc", 50);
  // The factor is (100 + fist) / 200, so a fist of 50 earns three quarters: 515 * 150 / 200 = 386,
  // the fraction dropped.
  EXPECT_EQ(second.points, 5 * 103 * 150 / 200);
  EXPECT_EQ(run.speed_cpm(), 106);
  const CallResult& third = run.submit("oh2b", 100);
  EXPECT_FALSE(third.right);
  EXPECT_EQ(third.points, 0);
  EXPECT_EQ(run.speed_cpm(), 103);
  const std::optional<BestScore> entry = run.best_entry(7);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->mode, Mode::echo_ladder);
  EXPECT_EQ(entry->score, 600 + 5 * 103 * 150 / 200);
  // The entry is there even before a call is submitted, and its mode follows from how the run was
  // set up.
  EXPECT_EQ(SingleCalls(in_order({"K1ABC"}), 1, 100).best_entry(7)->mode, Mode::single_calls);
}

TEST(BestScoresTest, KeepsTheTenBestOfEachModeBestFirst) {
  BestScores best;
  // add returns the place taken within the entry's own mode, counted from 1, or 0 when the entry
  // is not kept. A score of 0 is not kept even where there is room.
  EXPECT_EQ(best.add({500, 100, 1, Mode::single_calls}), 1);
  EXPECT_EQ(best.add({900, 120, 2, Mode::single_calls}), 1);
  EXPECT_EQ(best.add({500, 110, 3, Mode::single_calls}), 3);  // below the older equal one
  EXPECT_EQ(best.add({40, 125, 4, Mode::pile_up}), 1);
  EXPECT_EQ(best.add({0, 125, 5, Mode::pile_up}), 0);
  ASSERT_EQ(best.of(Mode::single_calls).size(), 3U);
  EXPECT_EQ(best.of(Mode::single_calls)[1].date, 1);
  EXPECT_EQ(best.of(Mode::single_calls)[2].date, 3);
  EXPECT_EQ(best.of(Mode::pile_up).size(), 1U);

  // The scores rise from 1000 to 1009, so each new one goes in first and the older 900 and two
  // 500s drop off the end.
  for (int i = 0; i < 10; ++i) best.add({1000 + i, 100, 10 + i, Mode::single_calls});
  EXPECT_EQ(best.of(Mode::single_calls).size(), BestScores::kept);
  EXPECT_EQ(best.of(Mode::single_calls).front().score, 1009);
  EXPECT_EQ(best.of(Mode::single_calls).back().score, 1000);
  EXPECT_EQ(best.add({999, 100, 30, Mode::single_calls}), 0);
  // 1009 to 1006 and the older 1005 stand above it, which makes it sixth; the list is full, so
  // 1000 falls out.
  EXPECT_EQ(best.add({1005, 100, 31, Mode::single_calls}), 6);
  EXPECT_EQ(best.of(Mode::single_calls).back().score, 1001);
}

}  // namespace
}  // namespace beeplo::contest
