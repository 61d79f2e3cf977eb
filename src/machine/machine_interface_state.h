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

  void reset() { *this = MachineInterfaceState(); }
};

extern MachineInterfaceState machine_interface;

}  // namespace beeplo
