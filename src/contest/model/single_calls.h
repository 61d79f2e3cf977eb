// Single Calls: the callsign ladder.
//
// A run is 50 calls. Each is sent once at the current speed; the operator
// types the copy. A right copy raises the speed by one step, a wrong one
// lowers it by one step; a step is 2.5 % of the speed (at least 1 cpm), so
// the speed settles where the operator copies half the calls, and 25 right
// copies in a row take 30 wpm to about 55 wpm. Speeds are characters per minute
// (5 cpm = 1 wpm), kept between 25 cpm (5 wpm) and 999 cpm.
//
// With the speed held fixed (for practice) every call is sent at the start
// speed and the run is kept out of the best scores.
//
// A right copy scores the speed times the call's length in characters (a
// '/' counts); one repeat per call is allowed and halves its points; a
// wrong copy scores nothing.
//
// The echo ladder: the operator keys each call back on the hand key
// instead of typing it. The ladder steps as for a copy; a right echo
// scores half its points for being right and the other half in the
// proportion of its fist's mark (fist_mark); its runs have a best-score
// list of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contest/model/best_scores.h"
#include "contest/model/calls.h"
#include "contest/model/copy_marks.h"
#include "random/random.h"

namespace beeplo::contest {

inline constexpr int ladder_min_cpm = 25;
inline constexpr int ladder_max_cpm = 999;
inline constexpr int ladder_run_calls = 50;

// The step up or down from a speed: 2.5 % of it, rounded, at least 1 cpm.
int ladder_step_cpm(int cpm);

// The speed after a copy, within the ladder's limits.
int ladder_next_cpm(int cpm, bool right);

// The points of a call copied right at a speed.
int ladder_points(std::string_view call, int cpm, bool repeated);

// An echoed call's keying, as the sending report measured it.
struct FistFigures {
  double wpm = 0;
  double dash_dot = 3;  // a dash's length over a dot's
  double weight = 50;   // per cent
  double spread = 0;    // per cent: the larger of the dots' and the dashes'
};

// A fist's mark, 0 to 100: a quarter each for the speed against the
// call's (full within 5 %, none from 50 % off), the dash:dot ratio (full
// from 2.7 to 3.3, none beyond 1.2 or 4.8), the weight (full from 45 to
// 55, none beyond 25 or 75) and the spread (full to 10 %, none from 40 %),
// each falling evenly between.
int fist_mark(const FistFigures& fist, int call_cpm);

// A right echo's points with its fist's mark.
int echo_points(int points, int fist);

struct CallResult {
  int number = 0;  // 1 to 50
  std::string sent;
  std::string typed;  // as the trainer compares it: upper case, trimmed
  std::vector<CopyMark> marks;
  int speed_cpm = 0;  // the speed it was sent at
  bool repeated = false;
  bool right = false;
  int points = 0;
  int fist = -1;  // the echo's fist mark; -1 for a typed copy
};

class SingleCalls {
 public:
  // start_cpm is kept within the ladder's limits; calls below 1 count as 1.
  // echo: the echo ladder (its own best scores).
  SingleCalls(CallDraw draw, std::uint64_t seed, int start_cpm, int calls = ladder_run_calls,
              bool fixed_speed = false, bool echo = false);

  bool finished() const { return results_.size() >= static_cast<std::size_t>(calls_); }

  // The call to send now, its number (from 1) and its speed. After the last
  // call, call() and number() stay those of the last one and speed_cpm() is
  // the speed the ladder ended on.
  const std::string& call() const { return call_; }
  int number() const { return static_cast<int>(results_.size()) + (finished() ? 0 : 1); }
  int speed_cpm() const { return cpm_; }
  int calls() const { return calls_; }
  bool fixed_speed() const { return fixed_speed_; }
  bool echo() const { return echo_; }

  // The operator asks to hear the call again: true (send it again) the
  // first time for a call, false when its repeat is used or the run is
  // over.
  bool repeat();
  bool repeated() const { return repeated_; }

  // The operator's copy of the current call (on the echo ladder: the
  // reading of the echo, with its fist's mark); the next call is drawn.
  // After the end of the run it does nothing and gives the last result.
  const CallResult& submit(std::string_view typed, std::optional<int> fist = std::nullopt);

  const std::vector<CallResult>& results() const { return results_; }
  int score() const;
  // The highest speed of a right copy; 0 when none was right. The status
  // line shows it at the end, and the end box says the same.
  int top_cpm() const;
  int right_count() const;

  // The run's entry for the best scores (the echo ladder's list for an
  // echo run); nothing at a fixed speed.
  std::optional<BestScore> best_entry(std::int64_t date) const;

 private:
  void draw_next();

  CallSource source_;
  Random random_;
  int calls_;
  bool fixed_speed_;
  bool echo_;
  int cpm_;
  std::string call_;
  bool repeated_ = false;
  std::vector<CallResult> results_;
};

}  // namespace beeplo::contest
