/*
 * Puts the state objects of the subsystems back one after another, each through its own reset(),
 * so a state struct that is not called here would carry its values over into the next run.
 */
#include "shell/program_state.h"

#include "contest/contest_trainer_state.h"
#include "interrupt/interrupt_state.h"
#include "machine/machine_interface_state.h"
#include "morse/morse_state.h"
#include "qso/qso_trainer_state.h"
#include "screen/toolkit_state.h"
#include "settings/settings.h"
#include "settings/trainer_files.h"
#include "telegraph/telegraph_state.h"
#include "trainer/trainer_state.h"

namespace beeplo {

void program_state_reset() {
  interrupts.reset();
  settings.reset();
  trainer_files.reset();
  toolkit.reset();
  machine_interface.reset();
  morse.reset();
  trainer.reset();
  telegraph.reset();
  contest_trainer.reset();
  qso_trainer.reset();
}

}  // namespace beeplo
