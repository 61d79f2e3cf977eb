/*
 * Turns step counts into deadlines on the machine's clock and waits for them. A plain busy loop
 * starts from the previous deadline if it follows closely enough, else from now. While a
 * SendSchedule lives, busy_loop hands over to scheduled_loop, which keeps a second deadline for
 * the rhythm beside the one actually waited for. Both paths share machine_interface, so each loop
 * leaves its deadline for the next.
 */
#include "machine/loop_timing.h"

#include <cmath>

#include "machine/machine_interface_state.h"
#include "settings/settings.h"

namespace beeplo {

namespace {

constexpr double tick_period_ns =
    1e9 * static_cast<double>(platform::timer_ticks_divisor) / platform::timer_clock_hz;

// The countdown: at nominal_loop_speed, reference_units loop_units make one
// PARIS unit (1200 / wpm ms) at reference_wpm, the send speed of 41.
constexpr double reference_wpm = 26;
constexpr double reference_units = 41;
// The key sample at nominal_loop_speed: the middle of the receive speeds'
// ranges.
constexpr double key_sample_ms = 2.42;

static_assert(settings_default_values.loop_speed == nominal_loop_speed,
              "a fresh calibration gives about the default loop_speed");

}  // namespace

double loop_step_ns(LoopStep step) {
  switch (step) {
    case LoopStep::calibration:
      return tick_period_ns * calibration_ticks / calibration_loop_steps / nominal_loop_speed;
    case LoopStep::countdown:
      return 1e6 * 1200.0 / reference_wpm / reference_units / nominal_loop_speed;
    case LoopStep::key_sample:
      return 1e6 * key_sample_ms / nominal_loop_speed;
  }
  return 0;
}

platform::Nanoseconds busy_loop_length(std::uint32_t steps, LoopStep step) {
  // Rounded once over the whole product, so fractions of a nanosecond per step don't add up: 380
  // key sample steps give 2420000 ns.
  return static_cast<platform::Nanoseconds>(std::llround(steps * loop_step_ns(step)));
}

platform::Nanoseconds busy_loop_start() {
  platform::Machine& m = platform::machine();
  const platform::Nanoseconds now = m.now();
  // A negative deadline means that no loop has run yet. chain_held waives the slack limit, but not
  // the need for the deadline to have passed.
  const bool chained = machine_interface.last_deadline >= 0 &&
                       now >= machine_interface.last_deadline &&
                       (machine_interface.chain_held ||
                        now - machine_interface.last_deadline <= m.timing_chain_slack());
  return chained ? machine_interface.last_deadline : now;
}

void busy_loop_resume(platform::Nanoseconds deadline) {
  machine_interface.last_deadline = deadline;
  machine_interface.chain_held = true;
}

TimingPriority::TimingPriority() {
  if (machine_interface.priority_holders++ == 0) platform::machine().timing_priority_set(true);
}

TimingPriority::~TimingPriority() {
  if (--machine_interface.priority_holders == 0) platform::machine().timing_priority_set(false);
}

SendSchedule::SendSchedule() {
  // Only the outermost holder restarts the rhythm; a nested one carries on with it.
  if (machine_interface.schedule_holders++ == 0) machine_interface.schedule_deadline = -1;
}

SendSchedule::~SendSchedule() {
  if (--machine_interface.schedule_holders == 0) machine_interface.schedule_mark = false;
}

void send_schedule_mark(bool mark) {
  machine_interface.schedule_mark = mark;
  // Set for the mark's first loop only, which clears it; later loops of that mark chain to the
  // deadline before them.
  machine_interface.schedule_mark_begins = mark;
}

namespace {

// One busy loop of a send schedule.
void scheduled_loop(platform::Nanoseconds length) {
  platform::Machine& m = platform::machine();
  MachineInterfaceState& mi = machine_interface;
  const platform::Nanoseconds now = m.now();
  const std::uint64_t idle_waits = m.idle_waits();
  // Starts afresh on the first loop or after an idle wait; otherwise a late start is reported but
  // the rhythm stands.
  if (mi.schedule_deadline < 0 || idle_waits != mi.schedule_idle_waits || mi.last_deadline < 0) {
    mi.schedule_deadline = busy_loop_start();
    mi.last_deadline = mi.schedule_deadline;
  } else if (now - mi.last_deadline > late_reported) {
    m.timing_late(now - mi.last_deadline);
  }
  mi.schedule_idle_waits = idle_waits;
  mi.chain_held = false;
  // A mark from where it began (a late start moves it whole), chained
  // within; a space to the schedule's deadline.
  const platform::Nanoseconds mark_start =
      mi.schedule_mark_begins ? std::max(now, mi.last_deadline) : mi.last_deadline;
  mi.schedule_mark_begins = false;
  mi.schedule_deadline += length;
  // With the schedule at 1000, a mark of 100 that begins 3 late ends at 1103 while the schedule
  // moves to 1100. A space of 100 then ends at 1200, so it lasts 97.
  mi.last_deadline = mi.schedule_mark ? mark_start + length : mi.schedule_deadline;
  m.wait_until(mi.last_deadline);
}

}  // namespace

void busy_loop(std::uint32_t steps, LoopStep step) {
  // Returns before touching the chain, so a held deadline stays for the next real loop.
  if (steps == 0) return;
  if (machine_interface.schedule_holders > 0) {
    scheduled_loop(busy_loop_length(steps, step));
    return;
  }
  const platform::Nanoseconds start = busy_loop_start();
  machine_interface.chain_held = false;
  machine_interface.last_deadline = start + busy_loop_length(steps, step);
  platform::machine().wait_until(machine_interface.last_deadline);
}

void loop_unit() { busy_loop(settings.loop_speed, LoopStep::countdown); }

}  // namespace beeplo
