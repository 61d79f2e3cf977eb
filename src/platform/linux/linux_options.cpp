/*
 * Turns the command line and the options file into one LinuxOptions, and holds the help, usage and
 * version texts. linux_options_parse walks the arguments with getopt_long, hands each accepted
 * option to option_take, and chooses the action after the last one. linux_options_with_file parses
 * the command line by itself, then the file's lines one at a time, then both joined with the
 * command line last so that it overrides. getopt_long keeps its state in globals, so two parses
 * must not run at the same time.
 */
#include "platform/linux/linux_options.h"

#include <getopt.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/options_file.h"

#ifndef BEEPLO_VERSION
// Used when the build does not define a version.
#define BEEPLO_VERSION "unknown"
#endif

namespace beeplo::platform {

namespace {

// The options, for getopt_long. An option added here gets a case in
// option_take, a line in linux_usage_line and in linux_help_text (under 80
// columns, which a test checks), and one in the manual page. The device
// options go through device_option_apply with their names.
enum OptionId : int {
  // The ids of the short options are their letters, so getopt_long returns the same id for -h and
  // --help.
  help_id = 'h',
  version_id = 'V',
  // From 256 on, the ids lie above the range of a character, so they cannot be mistaken for a
  // short option or for the '?' and ':' that getopt_long returns on errors.
  device_id = 256,  // com1, com2, audio, trace, pitch, volume, keyer...: by name
  calls_id,
  countries_id,
  list_devices_id,
  no_config_id,
  render_id,  // render, output, wpm, extra-space: by name
};

// Options that share an id are told apart by name, which linux_options_parse takes from this table
// by index. The null flag pointers make getopt_long return the id, and the entry of zeros ends the
// table for getopt_long and for the search in linux_options_parse.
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
    {"render", required_argument, nullptr, render_id},
    {"output", required_argument, nullptr, render_id},
    {"wpm", required_argument, nullptr, render_id},
    {"extra-space", required_argument, nullptr, render_id},
    {nullptr, 0, nullptr, 0},
};
// The '+' stops parsing at the first argument that is not an option, so nothing is reordered. The
// ':' makes a missing value come back as ':' and not as '?', which allows a message of its own.
constexpr const char* short_options = "+:hV";

// A whole number from lowest to highest.
std::optional<int> whole_number(std::string_view text, int lowest, int highest) {
  // Four digits give at most 9999, so the sum below cannot overflow. Leading zeros count towards
  // the length: "0026" is 26, but "00026" is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    // Signs and spaces are refused here as well, so "+5" and " 5" are not numbers.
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
    // An empty path stands for "not given" when linux_options_parse decides whether to render, so
    // it cannot be accepted as a value.
    if (value.empty()) return option + ": needs the name of a file";
    (name == "--render" ? render.text_path : render.output_path) = value;
  } else if (name == "--wpm") {
    // Just the range is checked here, so 7 passes as well as 6 and 8.
    const auto wpm = whole_number(value, 1, 99);
    if (!wpm) return option + ": \"" + std::string(value) + "\" is not a speed in words per minute";
    render.wpm = *wpm;
  } else {
    // --extra-space is the one name left among the options with render_id. A new option with that
    // id needs a branch before this one.
    const auto extra = whole_number(value, 0, 9);
    if (!extra) {
      return option + ": \"" + std::string(value) + "\" is not a whole number from 0 to 9";
    }
    render.extra_space = *extra;
  }
  return {};
}

// Requests that are noted during parsing and weighed at its end. Acting on them at once would let
// --help hide a bad option that follows it.
struct Wanted {
  bool help = false;
  bool version = false;
  bool list_devices = false;
};

// Takes one option with its value; false, with the message, for a value
// that cannot be used.
bool option_take(LinuxOptions& options, int id, std::string_view name, std::string_view value,
                 Wanted& wanted) {
  // The id picks the field or the helper, and the name tells apart options that share an id. A
  // case that returns false leaves its message in options.error, which linux_options_parse returns
  // as it is.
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
    case render_id:
      // The helper returns an empty text for success, so this also clears the error field when the
      // value was good.
      options.error = render_option_apply(options.render, name, value);
      return options.error.empty();
    case calls_id:
    case countries_id:
      // "--calls=" reaches this point with an empty value. linux_main reads an empty path as an
      // option that was not given, so it is refused here.
      if (value.empty()) {
        options.error = std::string(name) + ": needs the name of a file";
        return false;
      }
      (id == calls_id ? options.data_files.calls : options.data_files.countries) = value;
      return true;
    // Not reached from linux_options_parse: it handles -1, '?' and ':' itself, and the ids in the
    // table have their cases above.
    default:
      return false;
  }
}

// Works on a copy of what was parsed so far and turns it into an error result; the action tells
// the caller to ignore the rest.
LinuxOptions usage_error(LinuxOptions options, std::string error) {
  options.action = LinuxOptions::Action::usage_error;
  options.error = std::move(error);
  return options;
}

// The option as written: a long one up to its '=', a short one as -x.
std::string option_shown(std::string_view given) {
  // Without a '=' find returns npos, and substr then keeps the whole argument.
  if (given.starts_with("--")) return std::string(given.substr(0, given.find('=')));
  // The argument may hold several letters: for "-hx" with an unknown x, optopt is 'x' and the
  // message shows -x, not -hx.
  return std::string("-") + static_cast<char>(::optopt);
}

}  // namespace

// Yields an action, or usage_error with its message, at the first problem. An optind of 0 makes
// getopt_long start afresh, which matters because linux_options_with_file calls this several times
// in one process.
LinuxOptions linux_options_parse(int argc, const char* const* argv) {
  LinuxOptions options;
  Wanted wanted;
  // getopt_long's own copy (it may reorder what it is given), parsed from
  // the start each time, with its messages left to us.
  std::vector<std::string> copies(argv, argv + argc);
  // Points into the strings of copies, which must not grow or change place while parsing goes on.
  // The null pointer at the end is the form that argv has.
  std::vector<char*> arguments;
  for (std::string& copy : copies) arguments.push_back(copy.data());
  arguments.push_back(nullptr);
  ::optind = 0;
  ::opterr = 0;
  for (;;) {
    // The argument that getopt_long is about to read, noted before the call because the call moves
    // optind on. In a cluster such as -hV optind stays until the last letter is done, so both
    // letters are traced to the same argument.
    const int at = ::optind == 0 ? 1 : ::optind;
    int index = -1;
    const int id = ::getopt_long(argc, arguments.data(), short_options, long_options, &index);
    if (id == -1) break;
    const std::string_view given = at < argc ? argv[at] : "";
    if (id == '?') {
      const std::string name = option_shown(given);
      // '?' stands for an unknown option and also for a value given to an option that takes none.
      // A '=' after a name that is in the table means the second: "--help=x" says that --help
      // takes no value, while "--helpp=x" is unknown.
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
    // A short option leaves index at -1 and gets an empty name; its id is enough for option_take.
    const std::string name = index >= 0 ? std::string("--") + long_options[index].name : "";
    // A long option written in full: an abbreviation would change its
    // meaning when an option is added.
    if (index >= 0 && option_shown(given) != name) {
      return usage_error(options, "unknown option '" + std::string(given) + "'");
    }
    // optarg is null for an option without a value, and a string_view must not be made from a null
    // pointer.
    const std::string_view value = ::optarg != nullptr ? ::optarg : "";
    if (!option_take(options, id, name, value, wanted)) {
      options.action = LinuxOptions::Action::usage_error;
      return options;
    }
  }
  // Whatever is left is not an option. As nothing was reordered, optind is a valid index into argv
  // as well as into the copy.
  if (::optind < argc) {
    return usage_error(options, "unexpected argument '" + std::string(argv[::optind]) + "'");
  }
  const RenderRequest& render = options.render;
  const bool rendering = !render.text_path.empty() || !render.output_path.empty();
  // Help and version win over an incomplete request, so "--help --render a" shows the help and
  // does not complain about --output.
  if (!wanted.help && !wanted.version) {
    if (rendering && (render.text_path.empty() || render.output_path.empty())) {
      return usage_error(options, render.text_path.empty()
                                      ? "--output goes with --render TEXT_FILE"
                                      : "--render needs --output FILE, the audio file to write");
    }
    if (rendering && wanted.list_devices) {
      return usage_error(options, "--list-devices and --render do not go together");
    }
  }
  // The order of the tests is the precedence: help, version, the device list, rendering. With none
  // of them the action stays run.
  if (wanted.help) {
    options.action = LinuxOptions::Action::help;
  } else if (wanted.version) {
    options.action = LinuxOptions::Action::version;
  } else if (wanted.list_devices) {
    options.action = LinuxOptions::Action::list_devices;
  } else if (rendering) {
    options.action = LinuxOptions::Action::render;
  }
  return options;
}

LinuxOptions linux_options_with_file(int argc, const char* const* argv, const char* xdg_config_home,
                                     const char* home) {
  // The command line is parsed alone first: this finds --no-config and the action before the file
  // is touched, and reports its errors without naming the file.
  LinuxOptions options = linux_options_parse(argc, argv);
  // The file is left unread for these actions, so a broken options file cannot keep --help from
  // working.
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
  // With nothing to add, the first parse is already the answer.
  if (file.lines.empty()) return options;
  const char* const program = argc > 0 ? argv[0] : "beeplo";
  // These pointers lead into file.lines and argv, so file must stay unchanged until the last parse
  // has returned.
  std::vector<const char*> arguments{program};
  for (const OptionsFileLine& line : file.lines) {
    // Each line on its own first, so that its error names it.
    std::vector<const char*> alone{program};
    for (const std::string& argument : line.arguments) alone.push_back(argument.c_str());
    const LinuxOptions taken = linux_options_parse(static_cast<int>(alone.size()), alone.data());
    std::string problem = taken.error;
    // A line such as --help parses without an error but asks for something other than a run, so it
    // has to be caught by its action.
    if (taken.action != LinuxOptions::Action::usage_error &&
        taken.action != LinuxOptions::Action::run) {
      problem = line.arguments.front() +
                " belongs on the command line; the file keeps options "
                "for running the program";
    }
    if (!problem.empty()) {
      // Drops what the command line had set, so that the result carries the error and nothing
      // else.
      options = {};
      options.action = LinuxOptions::Action::usage_error;
      options.error = path->string() + ":" + std::to_string(line.number) + ": " + problem;
      return options;
    }
    // Skips the program's name, which is in arguments already.
    arguments.insert(arguments.end(), alone.begin() + 1, alone.end());
  }
  // Added last, because a later value replaces an earlier one: with --pitch 700 in the file and
  // --pitch 600 here, 600 is used.
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  return linux_options_parse(static_cast<int>(arguments.size()), arguments.data());
}

std::string linux_usage_line() {
  // Serves both as the start of the help and as the reminder that linux_main prints after a usage
  // error.
  return "Usage: beeplo [--com1 DEVICE] [--com2 DEVICE] [--audio SINK] [--pitch HZ]\n"
         "              [--volume PERCENT] [--trace FILE] [--keyer MODE]\n"
         "              [--keyer-speed WPM] [--keyer-weight PERCENT]\n"
         "              [--keyer-levers normal|swapped] [--calls FILE]\n"
         "              [--countries FILE] [--no-config] [--list-devices]\n"
         "              [-h|--help] [-V|--version]\n"
         "       beeplo --render TEXT_FILE --output FILE [--wpm N] [--extra-space N]\n"
         "              [--pitch HZ] [--volume PERCENT]\n";
}

std::string linux_help_text() {
  // The lines for the device options come from device_options_help; the other options are
  // described here and must be kept in step with long_options.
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
         "  --list-devices  list the sound output devices, the default marked, and\n"
         "                  exit\n"
         "  -h, --help      show this help and exit\n"
         "  -V, --version   show the version and exit\n"
         "\n"
         "While it keys or samples a key, the program's timing thread runs at\n"
         "real-time priority (SCHED_FIFO) where RLIMIT_RTPRIO allows it, as for sound\n"
         "users: put yourself in the group audio and give it a limit, e.g. the line\n"
         "'@audio - rtprio 20' in /etc/security/limits.d/audio.conf, then log in\n"
         "again. Edges then stay on time on a loaded machine; without it the\n"
         "program asks for the shortest time slice, which helps less.\n"
         "\n"
         "Options kept in $XDG_CONFIG_HOME/beeplo/options (else\n"
         "~/.config/beeplo/options), one a line as on the command line (--pitch 700),\n"
         "with # comment lines, come before those of the command line, which override\n"
         "them.\n";
}

// Carries its own newline, since linux_main prints it with fputs, which adds none.
std::string linux_version_text() { return std::string("beeplo ") + BEEPLO_VERSION + "\n"; }

}  // namespace beeplo::platform
