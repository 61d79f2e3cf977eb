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

  void reset() { *this = MachineInterfaceState(); }
};

extern MachineInterfaceState machine_interface;

}  // namespace beeplo
