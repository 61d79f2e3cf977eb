// All of the program's state, reset as a whole.
//
// Each subsystem keeps its globals as the fields of one state struct, with
// their values at program load as default member initialisers, and one
// instance of it:
//   interrupts          interrupt/interrupt_state.h
//   settings            settings/settings.h
//   toolkit             screen/toolkit_state.h
//   machine_interface   machine/machine_interface_state.h
//   morse               morse/morse_state.h
//   trainer             trainer/trainer_state.h
// A new global goes into its subsystem's struct; a new subsystem's struct
// gets its reset called here.
#pragma once

namespace beeplo {

// Puts every global of the program back to its value at program load. Only
// while no interrupt can come: between runs, as the test fixture does.
void program_state_reset();

}  // namespace beeplo
