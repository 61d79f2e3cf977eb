// The machine interface's state. (What it shares with the interrupt
// handlers, the tick countdown and the hooks, is interrupt-level state:
// interrupt/interrupt_state.h.)
#pragma once

#include "platform/machine.h"

namespace beeplo {

struct MachineInterfaceState {
  // The timing model: the deadline of the busy loop that ended last, to
  // which a loop that follows at once is chained; -1 before the first.
  platform::Nanoseconds last_deadline = -1;
  // The next busy loop continues from last_deadline however late it
  // starts: the samples slept through at the key ended there.
  bool chain_held = false;
  // The send schedule (SendSchedule, loop_timing.h): how many hold it, its
  // own last deadline (where the rhythm is, whatever the wake-ups did),
  // the machine's idle waits when it last ran (another one since: it
  // starts afresh), and whether the loop now keys a mark.
  int schedule_holders = 0;
  // How many TimingPriority guards live (loop_timing.h).
  int priority_holders = 0;
  platform::Nanoseconds schedule_deadline = -1;
  std::uint64_t schedule_idle_waits = 0;
  bool schedule_mark = false;
  bool schedule_mark_begins = false;

  void reset() { *this = MachineInterfaceState(); }
};

extern MachineInterfaceState machine_interface;

}  // namespace beeplo
