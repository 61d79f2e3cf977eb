#include "platform/linux/linux_options.h"

#include <getopt.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/options_file.h"

#ifndef BEEPLO_VERSION
#define BEEPLO_VERSION "unknown"
#endif

namespace beeplo::platform {

namespace {

// The options, for getopt_long. An option added here gets a case in
// option_take, a line in linux_usage_line and in linux_help_text (under 80
// columns, which a test checks), and one in the manual page. The device
// options go through device_option_apply with their names.
enum OptionId : int {
  help_id = 'h',
  version_id = 'V',
  device_id = 256,  // com1, com2, audio, trace, pitch, volume, keyer...: by name
  calls_id,
  countries_id,
  list_devices_id,
  no_config_id,
};

constexpr ::option long_options[] = {
    {"help", no_argument, nullptr, help_id},
    {"version", no_argument, nullptr, version_id},
    {"com1", required_argument, nullptr, device_id},
    {"com2", required_argument, nullptr, device_id},
    {"audio", required_argument, nullptr, device_id},
    {"pitch", required_argument, nullptr, device_id},
    {"volume", required_argument, nullptr, device_id},
    {"trace", required_argument, nullptr, device_id},
    {"keyer", required_argument, nullptr, device_id},
    {"keyer-speed", required_argument, nullptr, device_id},
    {"keyer-weight", required_argument, nullptr, device_id},
    {"keyer-levers", required_argument, nullptr, device_id},
    {"calls", required_argument, nullptr, calls_id},
    {"countries", required_argument, nullptr, countries_id},
    {"list-devices", no_argument, nullptr, list_devices_id},
    {"no-config", no_argument, nullptr, no_config_id},
    {nullptr, 0, nullptr, 0},
};
constexpr const char* short_options = "+:hV";

struct Wanted {
  bool help = false;
  bool version = false;
  bool list_devices = false;
};

// Takes one option with its value; false, with the message, for a value
// that cannot be used.
bool option_take(LinuxOptions& options, int id, std::string_view name, std::string_view value,
                 Wanted& wanted) {
  switch (id) {
    case help_id:
      wanted.help = true;
      return true;
    case version_id:
      wanted.version = true;
      return true;
    case list_devices_id:
      wanted.list_devices = true;
      return true;
    case no_config_id:
      options.no_config = true;
      return true;
    case device_id:
      return device_option_apply(options.devices, name, value, options.error);
    case calls_id:
    case countries_id:
      if (value.empty()) {
        options.error = std::string(name) + ": needs the name of a file";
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

// The option as written: a long one up to its '=', a short one as -x.
std::string option_shown(std::string_view given) {
  if (given.starts_with("--")) return std::string(given.substr(0, given.find('=')));
  return std::string("-") + static_cast<char>(::optopt);
}

}  // namespace

LinuxOptions linux_options_parse(int argc, const char* const* argv) {
  LinuxOptions options;
  Wanted wanted;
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
      const std::string name = option_shown(given);
      for (const ::option* o = long_options; o->name != nullptr; ++o) {
        if (given.find('=') != std::string_view::npos && name == std::string("--") + o->name) {
          return usage_error(options,
                             "option '" + name + "' takes no value ('" + std::string(given) + "')");
        }
      }
      return usage_error(options, "unknown option '" +
                                      (given.starts_with("--") ? std::string(given) : name) + "'");
    }
    if (id == ':')
      return usage_error(options, "option '" + option_shown(given) + "' needs a value");
    const std::string name = index >= 0 ? std::string("--") + long_options[index].name : "";
    // A long option written in full: an abbreviation would change its
    // meaning when an option is added.
    if (index >= 0 && option_shown(given) != name) {
      return usage_error(options, "unknown option '" + std::string(given) + "'");
    }
    const std::string_view value = ::optarg != nullptr ? ::optarg : "";
    if (!option_take(options, id, name, value, wanted)) {
      options.action = LinuxOptions::Action::usage_error;
      return options;
    }
  }
  if (::optind < argc) {
    return usage_error(options, "unexpected argument '" + std::string(argv[::optind]) + "'");
  }
  if (wanted.help) {
    options.action = LinuxOptions::Action::help;
  } else if (wanted.version) {
    options.action = LinuxOptions::Action::version;
  } else if (wanted.list_devices) {
    options.action = LinuxOptions::Action::list_devices;
  }
  return options;
}

LinuxOptions linux_options_with_file(int argc, const char* const* argv, const char* xdg_config_home,
                                     const char* home) {
  LinuxOptions options = linux_options_parse(argc, argv);
  if (options.action != LinuxOptions::Action::run &&
      options.action != LinuxOptions::Action::list_devices) {
    return options;
  }
  if (options.no_config) return options;
  const auto path = options_file_path(xdg_config_home, home);
  if (!path) return options;
  OptionsFile file;
  if (!options_file_read(*path, file, options.error)) {
    options.action = LinuxOptions::Action::usage_error;
    return options;
  }
  if (file.lines.empty()) return options;
  const char* const program = argc > 0 ? argv[0] : "beeplo";
  std::vector<const char*> arguments{program};
  for (const OptionsFileLine& line : file.lines) {
    // Each line on its own first, so that its error names it.
    std::vector<const char*> alone{program};
    for (const std::string& argument : line.arguments) alone.push_back(argument.c_str());
    const LinuxOptions taken = linux_options_parse(static_cast<int>(alone.size()), alone.data());
    std::string problem = taken.error;
    if (taken.action != LinuxOptions::Action::usage_error &&
        taken.action != LinuxOptions::Action::run) {
      problem = line.arguments.front() +
                " belongs on the command line; the file keeps options "
                "for running the program";
    }
    if (!problem.empty()) {
      options = {};
      options.action = LinuxOptions::Action::usage_error;
      options.error = path->string() + ":" + std::to_string(line.number) + ": " + problem;
      return options;
    }
    arguments.insert(arguments.end(), alone.begin() + 1, alone.end());
  }
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  return linux_options_parse(static_cast<int>(arguments.size()), arguments.data());
}

std::string linux_usage_line() {
  return "Usage: beeplo [--com1 DEVICE] [--com2 DEVICE] [--audio SINK] [--pitch HZ]\n"
         "              [--volume PERCENT] [--trace FILE] [--keyer MODE]\n"
         "              [--keyer-speed WPM] [--keyer-weight PERCENT]\n"
         "              [--keyer-levers normal|swapped] [--calls FILE]\n"
         "              [--countries FILE] [--no-config] [--list-devices]\n"
         "              [-h|--help] [-V|--version]\n";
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
         "  --no-config     do not read the options kept in the options file\n"
         "  --list-devices  list the sound output devices, the default marked, and\n"
         "                  exit\n"
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and exit\n"
         "\n"
         "Options kept in $XDG_CONFIG_HOME/beeplo/options (else\n"
         "~/.config/beeplo/options), one a line as on the command line (--pitch 700),\n"
         "with # comment lines, come before those of the command line, which override\n"
         "them.\n";
}

std::string linux_version_text() { return std::string("beeplo ") + BEEPLO_VERSION + "\n"; }

}  // namespace beeplo::platform
