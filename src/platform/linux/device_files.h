// The files behind the device options, checked against each other and
// against the files the program keeps, before anything is opened: an output
// (the trace, the WAV file) or a key line device (a named pipe, a serial
// device) that is the settings file would destroy it, and two outputs on
// one file would write over each other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/device_options.h"
#include "platform/machine.h"

namespace beeplo::platform {

// A file the program reads or keeps, which no device option may name.
using KeptFile = Machine::OwnFile;

// Nothing when every device option names a file of its own; otherwise the
// message of the first clash. Files are the same when they are one file on
// disk (device and inode, links followed) or, where one of them does not
// exist yet, when their paths resolve to the same name. The two ports may
// share one device (both the same fifo or serial device).
std::optional<std::string> device_files_clash(const DeviceOptions& devices,
                                              const std::vector<KeptFile>& kept);

}  // namespace beeplo::platform
