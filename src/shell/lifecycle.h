// The program's entry and exit: takes the machine over in a fixed order, runs
// the main menu, gives everything back and writes the settings file last.
#pragma once

namespace beeplo {

// Runs the program on the installed machine; the exit status (0 when the
// settings file was written, 255 when not).
int program_run();

}  // namespace beeplo
