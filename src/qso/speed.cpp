/*
 * Maps speeds onto the fixed table of steps, working with table indexes so that a slower or faster
 * speed lands on a step and stops at either end.
 */
#include "qso/speed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "text/text.h"

namespace beeplo::qso {

namespace {

int step_index_nearest(double wpm) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(speed_steps_wpm.size()); ++i) {
    // Strictly nearer only, so a tie keeps the lower step: 25 gives 24.
    if (std::abs(speed_steps_wpm[i] - wpm) < std::abs(speed_steps_wpm[best] - wpm)) best = i;
  }
  return best;
}

}  // namespace

int speed_clamped(int wpm) {
  return std::clamp(wpm, speed_steps_wpm.front(), speed_steps_wpm.back());
}

int speed_step_nearest(double wpm) { return speed_steps_wpm[step_index_nearest(wpm)]; }

int speed_menu_item(double wpm) { return step_index_nearest(wpm) + 1; }

int speed_slower(int wpm) {
  const int current = step_index_nearest(wpm);
  // 20 wpm aims at 15, a tie that goes to 14; at 6 the index would fall to -1 and is held at 0.
  int target = step_index_nearest(wpm * 0.75);
  if (target >= current) target = current - 1;
  return speed_steps_wpm[target < 0 ? 0 : target];
}

int speed_faster(int wpm) {
  const int last = static_cast<int>(speed_steps_wpm.size()) - 1;
  const int current = step_index_nearest(wpm);
  int target = step_index_nearest(wpm * 1.25);
  if (target <= current) target = current + 1;
  return speed_steps_wpm[target > last ? last : target];
}

int speed_courteous(int station_wpm, double operator_wpm) {
  // For a station at 20 an operator at 12 is below the share and gives 12, while one at 15 leaves
  // 20.
  if (operator_wpm <= 0 || operator_wpm >= station_wpm * speed_follow_share) return station_wpm;
  const int follow = speed_step_nearest(operator_wpm);
  return follow < station_wpm ? follow : station_wpm;
}

double wpm_of_unit_ms(double unit_ms) { return text::wpm_of_unit_ns(unit_ms * 1e6); }

}  // namespace beeplo::qso
