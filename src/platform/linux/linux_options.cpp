#include "platform/linux/linux_options.h"

#include <string_view>

#ifndef BEEPLO_VERSION
#define BEEPLO_VERSION "unknown"
#endif

namespace beeplo::platform {

namespace {

bool data_file_option_known(std::string_view name) {
  return name == "--calls" || name == "--countries";
}

}  // namespace

LinuxOptions linux_options_parse(int argc, const char* const* argv) {
  LinuxOptions options;
  bool help = false;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (const std::size_t equals = argument.find('=');
               device_option_known(argument.substr(0, equals)) ||
               data_file_option_known(argument.substr(0, equals))) {
      // --com1 DEVICE or --com1=DEVICE
      const std::string_view name = argument.substr(0, equals);
      std::string_view value;
      if (equals != std::string_view::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        options.action = LinuxOptions::Action::usage_error;
        options.error = "option '" + std::string(name) + "' needs a value";
        return options;
      }
      if (data_file_option_known(name)) {
        if (value.empty()) {
          options.action = LinuxOptions::Action::usage_error;
          options.error = std::string(name) + ": needs the name of a file";
          return options;
        }
        (name == "--calls" ? options.data_files.calls : options.data_files.countries) = value;
      } else if (!device_option_apply(options.devices, name, value, options.error)) {
        options.action = LinuxOptions::Action::usage_error;
        return options;
      }
    } else {
      options.action = LinuxOptions::Action::usage_error;
      options.error = argument.starts_with("-")
                          ? "unknown option '" + std::string(argument) + "'"
                          : "unexpected argument '" + std::string(argument) + "'";
      return options;
    }
  }
  if (help) {
    options.action = LinuxOptions::Action::help;
  } else if (version) {
    options.action = LinuxOptions::Action::version;
  }
  return options;
}

std::string linux_usage_line() {
  return "Usage: beeplo [--com1 DEVICE] [--com2 DEVICE] [--audio SINK] [--trace FILE]\n"
         "              [--keyer MODE] [--keyer-speed WPM] [--keyer-weight PERCENT]\n"
         "              [--keyer-levers normal|swapped]\n"
         "              [--calls FILE] [--countries FILE] [--help] [--version]\n";
}

std::string linux_help_text() {
  return linux_usage_line() +
         "\n"
         "A full-screen Morse code trainer for an 80 x 25 terminal. It keeps its\n"
         "settings in BEEPLO.INI in the current directory, and those of the contest\n"
         "trainer in TRAINERS.INI beside it.\n"
         "\n"
         "Options:\n" +
         std::string(device_options_help) +
         "  --calls FILE    the call list of the contest trainer, one call a line\n"
         "                  (default: /usr/share/hamradio-files/MASTER.SCP)\n"
         "  --countries FILE\n"
         "                  the country list, in the format of cty.dat (default:\n"
         "                  /usr/share/hamradio-files/cty.dat); without the lists the\n"
         "                  trainer makes up plausible calls of about sixty countries\n"
         "  --help          show this help and exit\n"
         "  --version       show the version and exit\n";
}

std::string linux_version_text() { return std::string("beeplo ") + BEEPLO_VERSION + "\n"; }

}  // namespace beeplo::platform
