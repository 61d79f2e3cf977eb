// The program's entry on Linux.
#pragma once

#include <vector>

#include "platform/linux/device_files.h"
#include "platform/linux/device_options.h"
#include "platform/linux/linux_options.h"
#include "platform/machine.h"

namespace beeplo::platform {

using Program = int (*)();
// Writes practice text into an audio file (--render): the exit status.
using PracticeRender = int (*)(const RenderRequest& request, const SoundChoice& sound);

// Reads the platform's options, then runs the program on the Linux machine;
// the process's exit status. `kept` are the files the program keeps (its
// settings files, in the current directory): a device option that names
// one of them, or the data files named on the command line, or that names
// the file of another device option, is refused with a message and the
// status of a usage error.
// With --render, `render` does the work instead (without it, --render is
// refused).
int linux_main(int argc, const char* const* argv, Program program,
               const std::vector<KeptFile>& kept = {}, PracticeRender render = nullptr);

// Runs a program on a new Linux machine with its devices and returns its
// status. The terminal is given back on every way out: a program that
// throws gets its message on standard error after that, and the status 70.
// A device that cannot be used is refused with a message and the status of
// a usage error, before the terminal is taken; a limit that ran out at start
// (ResourceError, a thread or memory that could not be had) with its
// message and resource_status.
// The data files named on the command line reach the program through the
// machine (Machine::data_files).
// `own_files`: the program's own files (Machine::own_files).
int linux_machine_run(Program program, const DeviceOptions& devices = {},
                      const Machine::DataFiles& data_files = {},
                      const std::vector<Machine::OwnFile>& own_files = {});

inline constexpr int internal_error_status = 70;
inline constexpr int no_terminal_status = 1;
// A limit of the system or the process (open files, memory, threads) ran
// out at start; the message names it.
inline constexpr int resource_status = 71;

}  // namespace beeplo::platform
