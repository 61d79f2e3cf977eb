// The command line of the Linux build. The program itself takes no
// arguments; these options belong to the platform layer.
#pragma once

#include <optional>
#include <string>

#include "platform/linux/device_options.h"
#include "platform/machine.h"

namespace beeplo::platform {

// --render TEXT_FILE --output FILE: the practice text as an audio file.
struct RenderRequest {
  std::string text_path;    // "-": standard input
  std::string output_path;  // its extension chooses the format
  std::optional<int> wpm;   // --wpm: a send speed; none: the settings file's
  int extra_space = 0;      // --extra-space, 0 to 9
};

struct LinuxOptions {
  enum class Action { run, help, version, list_devices, render, usage_error };
  Action action = Action::run;
  // For a usage error: what was wrong.
  std::string error;
  // What the serial ports are, where the sound goes, the trace.
  DeviceOptions devices;
  // Other copies of the call list and the country list (--calls,
  // --countries), for the program through the machine.
  Machine::DataFiles data_files;
  // --no-config: the options file is not read.
  bool no_config = false;
  RenderRequest render;
};

LinuxOptions linux_options_parse(int argc, const char* const* argv);

// The command line after the options kept in the file (options_file.h),
// which it overrides; the file is not read with --no-config, --help or
// --version. An error of the file names it and the line.
LinuxOptions linux_options_with_file(int argc, const char* const* argv, const char* xdg_config_home,
                                     const char* home);

// The text of --help, and the one-line usage shown with an error.
std::string linux_help_text();
std::string linux_usage_line();
// The text of --version.
std::string linux_version_text();

// The exit status for a usage error.
inline constexpr int usage_error_status = 2;

}  // namespace beeplo::platform
