/*
 * Holds the deadlines, flags and guard counts behind the busy loops.
 */
#include "machine/machine_interface_state.h"

namespace beeplo {

MachineInterfaceState machine_interface;

}  // namespace beeplo
