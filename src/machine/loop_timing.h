// The timing model: busy loops measured in steps, kept to a clock.
//
// A busy loop of n steps waits until a deadline n x its step's nominal
// length ahead, so timing is exact on any machine and no core spins. A loop
// that starts right after the previous one ended is chained to that loop's
// deadline, so the lateness of single waits never adds up.
//
// Nominal step lengths, with the calibration's constants below:
//  - calibration: 84/5000 of a tick period / 380 (about 2.43 us), so that
//    calibrate_loop(84) counts about 380;
//  - countdown (a loop_unit of the sender and the recorder): 1200/26/41 ms
//    / 380 (about 2.962 us), so that at loop_speed 380 the send speeds are
//    true words per minute by the PARIS standard (26 wpm = 41 loop_units);
//  - key sample: 2.42 ms / 380, the middle of the receive speeds' ranges.
// A larger loop_speed is proportionally slower; 0 waits nothing.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace beeplo {

// The calibration: calibrate_loop(calibration_ticks) counts busy loops of
// calibration_loop_steps steps over that many timer ticks.
inline constexpr std::uint16_t calibration_ticks = 84;
inline constexpr std::uint32_t calibration_loop_steps = 5000;
// The loop_speed at which every step has its nominal length: what the
// calibration counts, and the default loop_speed.
inline constexpr std::uint16_t nominal_loop_speed = 380;

enum class LoopStep { calibration, countdown, key_sample };

// Nominal length of one step, in nanoseconds.
double loop_step_ns(LoopStep step);
// Waits steps x the step's length.
void busy_loop(std::uint32_t steps, LoopStep step);
// The length of a busy loop of `steps` steps, as busy_loop waits it.
platform::Nanoseconds busy_loop_length(std::uint32_t steps, LoopStep step);
// Where a busy loop starting now would start: the last deadline when it
// is chained to it, else now.
platform::Nanoseconds busy_loop_start();
// The loops up to `deadline` were slept through: the next busy loop starts
// from there, also when it starts late.
void busy_loop_resume(platform::Nanoseconds deadline);

// While one lives (the sending of a text), the busy loops keep to one
// schedule: every space ends where the schedule says, however late its
// wake-up came, and every mark lasts its length from when it began. So a
// late wake-up at a mark's start moves that mark and is taken back by the
// space after it (one that cannot take it all ends at once, so no edge
// moves by more than its own lateness), and a late one at a mark's end
// lengthens the mark and shortens the space: the rhythm is back at the
// next edge and nothing adds up. A wake-up later than late_reported is
// told to the machine (Machine::timing_late). The schedule starts afresh
// at its first loop and after the program waited for something in between
// (an idle or key-line wait: a pause, a dialog, a menu).
// While one lives, the timing thread runs at real-time priority where the
// system allows it (Machine::timing_priority_set): made where the program
// keys or samples. They nest.
class TimingPriority {
 public:
  TimingPriority();
  ~TimingPriority();
  TimingPriority(const TimingPriority&) = delete;
  TimingPriority& operator=(const TimingPriority&) = delete;
};

class SendSchedule {
 public:
  SendSchedule();
  ~SendSchedule();
  SendSchedule(const SendSchedule&) = delete;
  SendSchedule& operator=(const SendSchedule&) = delete;

 private:
  TimingPriority priority_;
};
inline constexpr platform::Nanoseconds late_reported = 100'000;
// The loops from now on key a mark (true) or a space.
void send_schedule_mark(bool mark);
// One loop_unit: loop_speed countdown steps.
void loop_unit();

}  // namespace beeplo
