#include "contest/model/single_calls.h"

#include <algorithm>

namespace beeplo::contest {

int ladder_step_cpm(int cpm) { return std::max(1, (cpm + 20) / 40); }

int ladder_next_cpm(int cpm, bool right) {
  const int step = ladder_step_cpm(cpm);
  return std::clamp(right ? cpm + step : cpm - step, ladder_min_cpm, ladder_max_cpm);
}

int ladder_points(std::string_view call, int cpm, bool repeated) {
  const int points = static_cast<int>(call.size()) * cpm;
  return repeated ? points / 2 : points;
}

SingleCalls::SingleCalls(CallDraw draw, std::uint64_t seed, int start_cpm, int calls,
                         bool fixed_speed)
    : source_(std::move(draw)),
      random_(seed),
      calls_(std::max(1, calls)),
      fixed_speed_(fixed_speed),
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

const CallResult& SingleCalls::submit(std::string_view typed) {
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
  return BestScore{score(), top_cpm(), date, Mode::single_calls};
}

}  // namespace beeplo::contest
