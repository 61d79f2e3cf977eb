#include "platform/linux/linux_options.h"

#include <string_view>
#include <vector>

#include "platform/linux/options_file.h"

#ifndef BEEPLO_VERSION
#define BEEPLO_VERSION "unknown"
#endif

namespace beeplo::platform {

namespace {

bool data_file_option_known(std::string_view name) {
  return name == "--calls" || name == "--countries";
}

bool render_option_known(std::string_view name) {
  return name == "--render" || name == "--output" || name == "--wpm" || name == "--extra-space";
}

// A whole number from lowest to highest.
std::optional<int> whole_number(std::string_view text, int lowest, int highest) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// Takes a value of --render, --output, --wpm or --extra-space; a message
// when it cannot be used.
std::string render_option_apply(RenderRequest& render, std::string_view name,
                                std::string_view value) {
  const std::string option(name);
  if (name == "--render" || name == "--output") {
    if (value.empty()) return option + ": needs the name of a file";
    (name == "--render" ? render.text_path : render.output_path) = value;
  } else if (name == "--wpm") {
    const auto wpm = whole_number(value, 1, 99);
    if (!wpm) return option + ": \"" + std::string(value) + "\" is not a speed in words per minute";
    render.wpm = *wpm;
  } else {
    const auto extra = whole_number(value, 0, 9);
    if (!extra) {
      return option + ": \"" + std::string(value) + "\" is not a whole number from 0 to 9";
    }
    render.extra_space = *extra;
  }
  return {};
}

}  // namespace

LinuxOptions linux_options_parse(int argc, const char* const* argv) {
  LinuxOptions options;
  bool help = false;
  bool version = false;
  bool list_devices = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      help = true;
    } else if (argument == "--version") {
      version = true;
    } else if (argument == "--list-devices") {
      list_devices = true;
    } else if (argument == no_config_option) {
      options.no_config = true;
    } else if (const std::size_t equals = argument.find('=');
               device_option_known(argument.substr(0, equals)) ||
               data_file_option_known(argument.substr(0, equals)) ||
               render_option_known(argument.substr(0, equals))) {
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
      if (render_option_known(name)) {
        options.error = render_option_apply(options.render, name, value);
        if (!options.error.empty()) {
          options.action = LinuxOptions::Action::usage_error;
          return options;
        }
      } else if (data_file_option_known(name)) {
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
  const RenderRequest& render = options.render;
  const bool rendering = !render.text_path.empty() || !render.output_path.empty();
  if (help || version) {
  } else if (rendering && (render.text_path.empty() || render.output_path.empty())) {
    options.action = LinuxOptions::Action::usage_error;
    options.error = render.text_path.empty()
                        ? "--output goes with --render TEXT_FILE"
                        : "--render needs --output FILE, the audio file to write";
    return options;
  } else if (!rendering && (render.wpm || render.extra_space != 0)) {
    options.action = LinuxOptions::Action::usage_error;
    options.error = std::string(render.wpm ? "--wpm" : "--extra-space") +
                    " goes with --render TEXT_FILE --output FILE";
    return options;
  } else if (rendering && list_devices) {
    options.action = LinuxOptions::Action::usage_error;
    options.error = "--list-devices and --render do not go together";
    return options;
  }
  if (help) {
    options.action = LinuxOptions::Action::help;
  } else if (version) {
    options.action = LinuxOptions::Action::version;
  } else if (list_devices) {
    options.action = LinuxOptions::Action::list_devices;
  } else if (rendering) {
    options.action = LinuxOptions::Action::render;
  }
  return options;
}

LinuxOptions linux_options_with_file(int argc, const char* const* argv, const char* xdg_config_home,
                                     const char* home) {
  LinuxOptions options = linux_options_parse(argc, argv);
  if (options.action != LinuxOptions::Action::run &&
      options.action != LinuxOptions::Action::list_devices &&
      options.action != LinuxOptions::Action::render) {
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
         "              [--volume PERCENT] [--trace FILE] [--calls FILE] [--countries FILE]\n"
         "              [--no-config] [--list-devices] [--help] [--version]\n"
         "       beeplo --render TEXT_FILE --output FILE [--wpm N] [--extra-space N]\n"
         "              [--pitch HZ] [--volume PERCENT]\n";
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
         "  --render TEXT_FILE --output FILE\n"
         "                  write the text (- : standard input) as Morse into an audio\n"
         "                  file, keyed as the send practice keys it, much faster than\n"
         "                  real time; FILE's extension chooses the format: .wav, .flac,\n"
         "                  .ogg (Vorbis) or .mp3 (where libsndfile writes MP3)\n"
         "  --wpm N         with --render: the send speed (6, 8, ... 30, 35, 40 or 45;\n"
         "                  default: the speed saved in BEEPLO.INI, else 26)\n"
         "  --extra-space N with --render: extra space between characters, 0 to 9\n"
         "  --list-devices  list the sound output devices, the default marked, and exit\n"
         "  --help          show this help and exit\n"
         "  --version       show the version and exit\n"
         "\n"
         "Options kept in $XDG_CONFIG_HOME/beeplo/options (else ~/.config/beeplo/options),\n"
         "one a line as on the command line (--pitch 700), with # comment lines, come\n"
         "before those of the command line, which override them.\n";
}

std::string linux_version_text() { return std::string("beeplo ") + BEEPLO_VERSION + "\n"; }

}  // namespace beeplo::platform
