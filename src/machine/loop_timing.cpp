#include "machine/loop_timing.h"

#include <cmath>

#include "machine/machine_interface_state.h"
#include "settings/settings.h"

namespace beeplo {

namespace {

constexpr double tick_period_ns =
    1e9 * static_cast<double>(platform::timer_ticks_divisor) / platform::timer_clock_hz;
constexpr double steps_per_loop_unit = 380.0;

}  // namespace

double loop_step_ns(LoopStep step) {
  switch (step) {
    case LoopStep::calibration:
      return tick_period_ns * 84.0 / 5000.0 / steps_per_loop_unit;
    case LoopStep::countdown:
      return 1e6 * 1200.0 / 26.0 / 41.0 / steps_per_loop_unit;
    case LoopStep::key_sample:
      return 1e6 * 2.42 / steps_per_loop_unit;
  }
  return 0;
}

void busy_loop(std::uint32_t steps, LoopStep step) {
  if (steps == 0) return;
  platform::Machine& m = platform::machine();
  const platform::Nanoseconds now = m.now();
  const bool chained =
      machine_interface.last_deadline >= 0 && now >= machine_interface.last_deadline && now - machine_interface.last_deadline <= m.timing_chain_slack();
  const platform::Nanoseconds start = chained ? machine_interface.last_deadline : now;
  const auto length = static_cast<platform::Nanoseconds>(std::llround(steps * loop_step_ns(step)));
  machine_interface.last_deadline = start + length;
  m.wait_until(machine_interface.last_deadline);
}

void loop_unit() { busy_loop(settings.loop_speed, LoopStep::countdown); }

}  // namespace beeplo
