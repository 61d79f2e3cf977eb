#include "platform/linux/linux_options.h"

#include <getopt.h>

#include <string_view>
#include <vector>

#ifndef BEEPLO_VERSION
#define BEEPLO_VERSION "unknown"
#endif

namespace beeplo::platform {

namespace {

// The options, for getopt_long. An option added here gets a case in
// option_take, a line in linux_usage_line and in linux_help_text (under 80
// columns), and one in the manual page.
enum OptionId : int {
  help_id = 'h',
  version_id = 'V',
  com1_id = 256,
  com2_id,
  audio_id,
  trace_id,
  calls_id,
  countries_id,
};

constexpr ::option long_options[] = {
    {"help", no_argument, nullptr, help_id},
    {"version", no_argument, nullptr, version_id},
    {"com1", required_argument, nullptr, com1_id},
    {"com2", required_argument, nullptr, com2_id},
    {"audio", required_argument, nullptr, audio_id},
    {"trace", required_argument, nullptr, trace_id},
    {"calls", required_argument, nullptr, calls_id},
    {"countries", required_argument, nullptr, countries_id},
    {nullptr, 0, nullptr, 0},
};
constexpr const char* short_options = "+:hV";

// Takes one option with its value; false, with the message, for a value
// that cannot be used.
bool option_take(LinuxOptions& options, int id, std::string_view value, bool& help, bool& version) {
  switch (id) {
    case help_id:
      help = true;
      return true;
    case version_id:
      version = true;
      return true;
    case com1_id:
      return device_option_apply(options.devices, "--com1", value, options.error);
    case com2_id:
      return device_option_apply(options.devices, "--com2", value, options.error);
    case audio_id:
      return device_option_apply(options.devices, "--audio", value, options.error);
    case trace_id:
      return device_option_apply(options.devices, "--trace", value, options.error);
    case calls_id:
    case countries_id:
      if (value.empty()) {
        options.error =
            std::string(id == calls_id ? "--calls" : "--countries") + ": needs the name of a file";
        return false;
      }
      (id == calls_id ? options.data_files.calls : options.data_files.countries) = value;
      return true;
    default:
      return false;
  }
}

LinuxOptions usage_error(LinuxOptions options, std::string error) {
  options.action = LinuxOptions::Action::usage_error;
  options.error = std::move(error);
  return options;
}

}  // namespace

LinuxOptions linux_options_parse(int argc, const char* const* argv) {
  LinuxOptions options;
  bool help = false;
  bool version = false;
  // getopt_long's own copy (it may reorder what it is given), parsed from
  // the start each time, with its messages left to us.
  std::vector<std::string> copies(argv, argv + argc);
  std::vector<char*> arguments;
  for (std::string& copy : copies) arguments.push_back(copy.data());
  arguments.push_back(nullptr);
  ::optind = 0;
  ::opterr = 0;
  for (;;) {
    const int at = ::optind == 0 ? 1 : ::optind;
    int index = -1;
    const int id = ::getopt_long(argc, arguments.data(), short_options, long_options, &index);
    if (id == -1) break;
    const std::string_view given = at < argc ? argv[at] : "";
    if (id == '?') {
      if (given.starts_with("--") && given.find('=') != std::string_view::npos) {
        const std::string_view name = given.substr(0, given.find('='));
        for (const ::option* o = long_options; o->name != nullptr; ++o) {
          if (name.substr(2) == o->name) {
            return usage_error(options, "option '" + std::string(name) + "' takes no value ('" +
                                            std::string(given) + "')");
          }
        }
      }
      const std::string shown =
          given.starts_with("--") ? std::string(given) : std::string("-") + char(::optopt);
      return usage_error(options, "unknown option '" + shown + "'");
    }
    if (id == ':') {
      const std::string shown =
          given.starts_with("--") ? std::string(given) : std::string("-") + char(::optopt);
      return usage_error(options, "option '" + shown + "' needs a value");
    }
    // A long option written in full: an abbreviation would change its
    // meaning when an option is added.
    if (index >= 0 && given.starts_with("--")) {
      const std::string_view written = given.substr(2, given.find('=') - 2);
      if (written != long_options[index].name) {
        return usage_error(options, "unknown option '" + std::string(given) + "'");
      }
    }
    const std::string_view value = ::optarg != nullptr ? ::optarg : "";
    if (!option_take(options, id, value, help, version)) {
      options.action = LinuxOptions::Action::usage_error;
      return options;
    }
  }
  if (::optind < argc) {
    return usage_error(options, "unexpected argument '" + std::string(argv[::optind]) + "'");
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
         "              [--calls FILE] [--countries FILE] [-h|--help] [-V|--version]\n";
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
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and exit\n";
}

std::string linux_version_text() { return std::string("beeplo ") + BEEPLO_VERSION + "\n"; }

}  // namespace beeplo::platform
