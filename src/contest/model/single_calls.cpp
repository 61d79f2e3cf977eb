/*
 * Runs the callsign ladder as a small state machine. One call and one speed are current; submit()
 * marks the copy against the call, appends the result, steps the speed and draws the next call.
 * The list of results is the run's record: its end, the score and the test for calls already sent
 * are worked out from it.
 */
#include "contest/model/single_calls.h"

#include <algorithm>
#include <cmath>

namespace beeplo::contest {

// Adding 20 before dividing by 40 rounds to the nearest: 150 cpm gives 170 / 40 = 4. Below 20 cpm
// the quotient is 0, so max keeps the step at 1.
int ladder_step_cpm(int cpm) { return std::max(1, (cpm + 20) / 40); }

int ladder_next_cpm(int cpm, bool right) {
  const int step = ladder_step_cpm(cpm);
  return std::clamp(right ? cpm + step : cpm - step, ladder_min_cpm, ladder_max_cpm);
}

int ladder_points(std::string_view call, int cpm, bool repeated) {
  const int points = static_cast<int>(call.size()) * cpm;
  return repeated ? points / 2 : points;
}

namespace {

// A quarter of the mark for one figure: full up to `full_within` off the
// ideal, none from `none_from`, evenly between.
double quarter(double off, double full_within, double none_from) {
  if (off <= full_within) return 25;
  if (off >= none_from) return 0;
  return 25 * (none_from - off) / (none_from - full_within);
}

}  // namespace

int fist_mark(const FistFigures& fist, int call_cpm) {
  const double call_wpm = call_cpm / 5.0;
  // Relative to the call's speed: 24 wpm on a 150 cpm (30 wpm) call is 0.2 off and earns 25 * 0.3
  // / 0.45, about 16.7 of the 25. A call speed of 0 counts as fully off, which avoids the
  // division.
  const double speed_off = call_wpm > 0 ? std::abs(fist.wpm / call_wpm - 1) : 1;
  const double mark = quarter(speed_off, 0.05, 0.5) +
                      quarter(std::abs(fist.dash_dot - 3) / 3, 0.1, 0.6) +
                      quarter(std::abs(fist.weight - 50), 5, 25) + quarter(fist.spread, 10, 40);
  return std::clamp(static_cast<int>(std::lround(mark)), 0, 100);
}

// Half the points plus the fist's share of the other half: 750 points with a fist of 60 give 750 *
// 160 / 200 = 600.
int echo_points(int points, int fist) { return points * (100 + std::clamp(fist, 0, 100)) / 200; }

SingleCalls::SingleCalls(CallDraw draw, std::uint64_t seed, int start_cpm, int calls,
                         bool fixed_speed, bool echo)
    : source_(std::move(draw)),
      random_(seed),
      calls_(std::max(1, calls)),
      fixed_speed_(fixed_speed),
      echo_(echo),
      cpm_(std::clamp(start_cpm, ladder_min_cpm, ladder_max_cpm)) {
  draw_next();
}

void SingleCalls::draw_next() {
  // A call comes once in a run where the list allows.
  call_ = source_.next(random_, [this](const std::string& call) {
    return std::any_of(results_.begin(), results_.end(),
                       [&](const CallResult& result) { return result.sent == call; });
  });
  repeated_ = false;
}

bool SingleCalls::repeat() {
  if (finished() || repeated_) return false;
  repeated_ = true;
  return true;
}

const CallResult& SingleCalls::submit(std::string_view typed, std::optional<int> fist) {
  // calls_ is at least 1, so a finished run has a last result to give.
  if (finished()) return results_.back();
  CallResult result;
  result.number = static_cast<int>(results_.size()) + 1;
  result.sent = call_;
  result.typed = copy_form(typed);
  result.marks = mark_copy(result.sent, result.typed);
  result.speed_cpm = cpm_;
  result.repeated = repeated_;
  result.right = error_count(result.marks) == 0;
  result.points = result.right ? ladder_points(call_, cpm_, repeated_) : 0;
  if (fist) {
    result.fist = std::clamp(*fist, 0, 100);
    result.points = echo_points(result.points, result.fist);
  }
  // result is moved from here, so the later lines read results_.back(). The push comes before
  // draw_next(), whose test must already see this call as sent.
  results_.push_back(std::move(result));
  if (!fixed_speed_) cpm_ = ladder_next_cpm(cpm_, results_.back().right);
  if (!finished()) draw_next();
  return results_.back();
}

int SingleCalls::score() const {
  int score = 0;
  for (const CallResult& result : results_) score += result.points;
  return score;
}

int SingleCalls::top_cpm() const {
  int top = 0;
  for (const CallResult& result : results_) {
    if (result.right) top = std::max(top, result.speed_cpm);
  }
  return top;
}

int SingleCalls::right_count() const {
  return static_cast<int>(std::count_if(results_.begin(), results_.end(),
                                        [](const CallResult& result) { return result.right; }));
}

std::optional<BestScore> SingleCalls::best_entry(std::int64_t date) const {
  if (fixed_speed_) return std::nullopt;
  return BestScore{score(), top_cpm(), date, echo_ ? Mode::echo_ladder : Mode::single_calls};
}

}  // namespace beeplo::contest
