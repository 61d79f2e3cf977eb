/*
 * Parses the values of the device options into a DeviceOptions and words the messages for values
 * it refuses. device_option_apply picks the parser by the option's name; a parser that fails
 * leaves a message, and the option's name is put in front of it in one place. A value is parsed
 * before it is stored, so a refused one leaves the options as they were. Setting --keyer changes
 * no port here: paddle_choice rewrites a finished choice when it is called.
 */
#include "platform/linux/device_options.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <charconv>

namespace beeplo::platform {

// The first entry must stay left Ctrl: paddle_choice takes key_names[0] as the keyboard's default
// first lever. The size is also written in the header's declaration, so a new key changes both.
const KeyName key_names[5] = {
    {"leftctrl", KEY_LEFTCTRL, 57442}, {"rightctrl", KEY_RIGHTCTRL, terminal_right_ctrl},
    {"leftbrace", KEY_LEFTBRACE, '['}, {"rightbrace", KEY_RIGHTBRACE, ']'},
    {"space", KEY_SPACE, ' '},
};

namespace {

constexpr std::string_view fifo_prefix = "fifo:";
constexpr std::string_view input_prefix = "input:";
constexpr std::string_view keyboard_name = "keyboard";
constexpr std::string_view wav_prefix = "wav:";
constexpr std::string_view device_prefix = "device:";

std::string quoted(std::string_view text) {
  // Appended piece by piece: GCC 12 at -O3 takes "\"" + std::string(...)
  // for an overlapping copy (a false -Wrestrict).
  std::string result;
  result.reserve(text.size() + 2);
  result += '"';
  result += text;
  result += '"';
  return result;
}

// Compares with ASCII ranges, so the locale has no say. An empty text is no word.
bool is_word(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// A key name or a number up to `largest`; nothing, with a message, else.
std::optional<std::uint32_t> key_parse(std::string_view text, bool input, std::uint32_t largest,
                                       std::string& error) {
  for (const KeyName& k : key_names) {
    // Names match exactly: "LeftCtrl" falls through to the number check and is refused there.
    if (text == k.name) return input ? k.input_code : k.terminal_code;
  }
  std::uint32_t number = 0;
  // Seven digits are enough for the largest limit passed in, 1114111, and 9999999 still fits 32
  // bits. A longer row of digits may wrap round in the loop, but `digits` is already false then,
  // so the wrapped number is not used.
  bool digits = !text.empty() && text.size() <= 7;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (digits && number >= 1 && number <= largest) return number;
  std::string names;
  for (const KeyName& k : key_names) names += std::string(k.name) + ", ";
  error = quoted(text) + " is not a key: give " + names + "or a number from 1 to " +
          std::to_string(largest) +
          (input ? " (a key code of the input device)" : " (the terminal's number of the key)");
  return std::nullopt;
}

// KEY or DIT,DAH into the choice's key and second key (and paddle).
bool keys_parse(std::string_view text, bool input, std::uint32_t largest, ComDeviceChoice& choice,
                std::string& error) {
  // Without a comma, find returns npos and substr(0, npos) is the whole text, so a single key and
  // the first of two are parsed alike.
  const std::size_t comma = text.find(',');
  choice.key = key_parse(text.substr(0, comma), input, largest, error);
  if (!choice.key) return false;
  if (comma == std::string_view::npos) return true;
  // Only the first comma splits: in "30,48,50" the second part is "48,50", which is no number, so
  // a third key is refused.
  choice.second_key = key_parse(text.substr(comma + 1), input, largest, error);
  choice.paddle = true;
  return choice.second_key.has_value();
}

bool is_keys(std::string_view text) {
  const std::size_t comma = text.find(',');
  return is_word(text.substr(0, comma)) &&
         (comma == std::string_view::npos || is_word(text.substr(comma + 1)));
}

}  // namespace

ComDeviceChoice paddle_choice(ComDeviceChoice choice) {
  choice.paddle = true;
  const bool input = choice.kind == ComDeviceChoice::Kind::input;
  // A choice with two keys keeps them. With fewer, both are set, so a single named key is replaced
  // and does not become one of the levers.
  if ((input || choice.kind == ComDeviceChoice::Kind::keyboard) && !choice.second_key) {
    choice.key = input ? KEY_LEFTCTRL : key_names[0].terminal_code;
    choice.second_key = input ? KEY_RIGHTCTRL : terminal_right_ctrl;
  }
  return choice;
}

std::optional<ComDeviceChoice> com_device_choice_parse(std::string_view text, std::string& error) {
  if (text == "mouse") return ComDeviceChoice{ComDeviceChoice::Kind::mouse, {}};
  // The name must stand alone or be followed by a colon; "keyboards" goes on to the checks below
  // and is refused at the end.
  if (text == keyboard_name ||
      (text.starts_with(keyboard_name) && text.substr(keyboard_name.size()).starts_with(':'))) {
    // Right Ctrl is set first and stays for a plain "keyboard"; keys_parse overwrites it.
    // "keyboard:" is longer than the name, so its empty key reaches keys_parse and is refused.
    ComDeviceChoice choice{ComDeviceChoice::Kind::keyboard, {}, terminal_right_ctrl};
    if (text.size() > keyboard_name.size() &&
        !keys_parse(text.substr(keyboard_name.size() + 1), false, 0x10FFFF, choice, error)) {
      return std::nullopt;
    }
    return choice;
  }
  if (text.starts_with(input_prefix)) {
    std::string_view path = text.substr(input_prefix.size());
    ComDeviceChoice choice{ComDeviceChoice::Kind::input};
    // In input:/dev/input/event5:30,48 the last colon leaves "30,48", which is cut off as the
    // keys. In a path that ends in ":14.0-event-kbd" the dot and the dashes make the ending no
    // word, so the whole text stays the path and no key is set.
    if (const std::size_t colon = path.rfind(':');
        colon != std::string_view::npos && is_keys(path.substr(colon + 1))) {
      // An ending that looks like keys is not tried as a part of the path again: an unknown word,
      // as in ":foo", is an error.
      if (!keys_parse(path.substr(colon + 1), true, KEY_MAX, choice, error)) return std::nullopt;
      path = path.substr(0, colon);
    }
    // Tested after the keys are cut off, so "input::space" is refused too.
    if (path.empty()) {
      error = "input: needs the path of an input event device, as in input:/dev/input/event5";
      return std::nullopt;
    }
    choice.path = path;
    return choice;
  }
  if (text.starts_with(fifo_prefix)) {
    const std::string_view path = text.substr(fifo_prefix.size());
    if (path.empty()) {
      error = "fifo: needs the path of a named pipe, as in fifo:/tmp/key";
      return std::nullopt;
    }
    return ComDeviceChoice{ComDeviceChoice::Kind::fifo, std::string(path)};
  }
  // A slash was found, so the text is not empty and back() may be called. This test must stay
  // after the prefixes, because fifo:/tmp/key has a slash as well.
  if (text.find('/') != std::string_view::npos && text.back() != '/') {
    return ComDeviceChoice{ComDeviceChoice::Kind::serial, std::string(text)};
  }
  error = quoted(text) +
          " is not a key line device: give mouse, keyboard[:KEY], input:PATH[:KEY], fifo:PATH or "
          "the path of a serial device such as /dev/ttyUSB0";
  return std::nullopt;
}

std::optional<AudioChoice> audio_choice_parse(std::string_view text, std::string& error) {
  if (text == "default") return AudioChoice{AudioChoice::Kind::default_output, {}};
  if (text == "none") return AudioChoice{AudioChoice::Kind::none, {}};
  if (text.starts_with(wav_prefix)) {
    const std::string_view path = text.substr(wav_prefix.size());
    if (!path.empty()) return AudioChoice{AudioChoice::Kind::wav, std::string(path)};
    error = "wav: needs the name of the file to write, as in wav:sidetone.wav";
    return std::nullopt;
  }
  if (text.starts_with(device_prefix)) {
    // The name is kept as text, even when it is a number; whether such a device exists is not
    // checked here.
    const std::string_view name = text.substr(device_prefix.size());
    if (!name.empty()) return AudioChoice{AudioChoice::Kind::device, std::string(name)};
    error =
        "device: needs the name or the number of a sound output device (beeplo --list-devices "
        "lists them)";
    return std::nullopt;
  }
  error = quoted(text) + " is not a sound output: give default, none, wav:FILE or device:NAME";
  return std::nullopt;
}

namespace {

// A whole number from lowest to highest; nothing, with a message, else.
std::optional<int> number_in(std::string_view text, int lowest, int highest, std::string_view unit,
                             std::string& error) {
  int value = 0;
  // from_chars skips no spaces and takes no plus sign. It stops at the first character that does
  // not fit, so "50x" yields 50 and is refused by the test of `end`; a number too large for int
  // sets `problem`.
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || problem != std::errc{} || end != text.data() + text.size() ||
      value < lowest || value > highest) {
    error = quoted(text) + " is not a whole number from " + std::to_string(lowest) + " to " +
            std::to_string(highest) + std::string(unit);
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Each name here needs its branch in device_option_apply. A new one that starts with --keyer needs
// its own in keyer_option_apply, which treats a name it does not test for as --keyer-levers.
bool device_option_known(std::string_view name) {
  return name == "--com1" || name == "--com2" || name == "--audio" || name == "--trace" ||
         name == "--pitch" || name == "--volume" || name == "--keyer" || name == "--keyer-speed" ||
         name == "--keyer-weight" || name == "--keyer-levers";
}

namespace {

bool keyer_option_apply(DeviceOptions& options, std::string_view name, std::string_view value,
                        std::string& problem) {
  KeyerSettings& keyer = options.keyer;
  if (name == "--keyer") {
    if (value == "off") {
      options.keyer_on = false;
      return true;
    }
    const std::optional<KeyerMode> mode = keyer_mode_parse(value);
    if (!mode) {
      problem = quoted(value) + " is not a keyer mode: give a, b, ultimatic, straight or off";
      return false;
    }
    keyer.mode = *mode;
    options.keyer_on = true;
    return true;
  }
  if (name == "--keyer-speed") {
    if (value == "send") {
      // An empty wpm stands for the send speed, so this also undoes a speed given earlier.
      keyer.wpm.reset();
      return true;
    }
    const std::optional<int> wpm =
        number_in(value, keyer_wpm_min, keyer_wpm_max,
                  " (words per minute), or send (the send speed)", problem);
    // Assigned only after a good parse: an empty result stored here would switch a speed set
    // earlier to the send speed.
    if (wpm) keyer.wpm = wpm;
    return wpm.has_value();
  }
  if (name == "--keyer-weight") {
    const std::optional<int> weight =
        number_in(value, keyer_weight_min, keyer_weight_max,
                  " (percent of a dit's period; 50: dits as long as their spaces)", problem);
    if (weight) keyer.weight = *weight;
    return weight.has_value();
  }
  // --keyer-levers
  if (value != "normal" && value != "swapped") {
    problem =
        quoted(value) + " is not a way round: give normal (dit on the left, on CTS) or swapped";
    return false;
  }
  // The value is one of the two words by now, so false here means "normal".
  keyer.swapped = value == "swapped";
  return true;
}

}  // namespace

bool device_option_apply(DeviceOptions& options, std::string_view name, std::string_view value,
                         std::string& error) {
  // Collects the parser's message, so that `error` is written on failure only.
  std::string problem;
  bool ok = false;
  if (name == "--com1" || name == "--com2") {
    if (auto choice = com_device_choice_parse(value, problem)) {
      (name == "--com1" ? options.com1 : options.com2) = std::move(*choice);
      ok = true;
    }
  } else if (name == "--audio") {
    if (auto choice = audio_choice_parse(value, problem)) {
      options.audio = std::move(*choice);
      ok = true;
    }
  } else if (name == "--pitch") {
    if (auto hz = number_in(value, pitch_lowest_hz, pitch_highest_hz, " (Hz)", problem)) {
      options.sound.pitch_hz = *hz;
      ok = true;
    }
  } else if (name == "--volume") {
    if (auto percent = number_in(value, 0, 100, " (percent)", problem)) {
      options.sound.volume_percent = *percent;
      ok = true;
    }
  } else if (name.starts_with("--keyer")) {
    ok = keyer_option_apply(options, name, value, problem);
  } else if (name == "--trace") {
    // An empty trace_path means no trace, so an empty value is refused and does not quietly turn
    // the trace off.
    if (!value.empty()) {
      options.trace_path = value;
      ok = true;
    } else {
      problem = "needs the name of the file to write";
    }
  } else {
    problem = "is not a device option";
  }
  // For --volume with 120 this gives: --volume: "120" is not a whole number from 0 to 100
  // (percent).
  if (!ok) error = std::string(name) + ": " + problem;
  return ok;
}

// Fixed text, not built from the constants: the pitch range and the key names are repeated here
// and must change along with pitch_lowest_hz, pitch_highest_hz and key_names.
const std::string_view device_options_help =
    "  --com1 DEVICE, --com2 DEVICE\n"
    "                  what the serial ports of the key interface are (default:\n"
    "                  mouse):\n"
    "      mouse       the terminal's left mouse button is the hand key\n"
    "      keyboard[:KEY]\n"
    "                  a key of the terminal's keyboard (default: right Ctrl), in\n"
    "                  a terminal that reports key releases (kitty, foot,\n"
    "                  WezTerm, Ghostty); the key is taken out of what the menus\n"
    "                  see\n"
    "      input:PATH[:KEY]\n"
    "                  a key adapter that is a keyboard, as the input event\n"
    "                  device PATH (/dev/input/by-id/...-event-kbd; reading it\n"
    "                  takes the group input); default: any of its keys\n"
    "      fifo:PATH   a named pipe, created if missing; each '1' written to it\n"
    "                  closes the key, each '0' opens it\n"
    "      /dev/tty... a serial device: DTR = program ready, RTS = digital out,\n"
    "                  CTS = key in; an absent device reads as a port error and\n"
    "                  is opened again when it comes back\n"
    "      KEY: leftctrl, rightctrl, leftbrace, rightbrace, space or a number\n"
    "      A paddle: keyboard:DIT,DAH or input:PATH:DIT,DAH name its two\n"
    "      levers' keys; with --keyer every device is a paddle: the mouse's\n"
    "      left and right buttons, a serial device's CTS (dit) and DSR (dah),\n"
    "      a fifo's bytes '0' to '3' (bit 0 dit, bit 1 dah), the keyboard\n"
    "      and input devices left and right Ctrl unless named\n"
    "  --keyer MODE    the paddle's keyer: a or b (iambic A or B), ultimatic,\n"
    "                  straight (either lever keys as a straight key) or off\n"
    "                  (default: off; b for a device that names two keys)\n"
    "  --keyer-speed WPM\n"
    "                  the keyer's speed, 5 to 60 words per minute, or send\n"
    "                  (default: the send speed)\n"
    "  --keyer-weight PERCENT\n"
    "                  the part of a dit's period keyed down, 25 to 75\n"
    "                  (default: 50)\n"
    "  --keyer-levers normal|swapped\n"
    "                  swapped: the dah lever on the left (on CTS)\n"
    "  --audio SINK    where the sound goes: default (the system's sound output;\n"
    "                  the default), none, wav:FILE (a 48 kHz WAV file, written\n"
    "                  as the program runs and finished at exit), or device:NAME\n"
    "                  (a sound output device by its name or number, as\n"
    "                  --list-devices shows them)\n"
    "  --pitch HZ      the sidetone's pitch, 300 to 1500 Hz (default: 896, the\n"
    "                  program's own tone); the trainers' stations keep their\n"
    "                  distance from it\n"
    "  --volume PERCENT\n"
    "                  the sound's level, 0 to 100 percent of the full level\n"
    "                  (default: 100)\n"
    "  --trace FILE    writes one line per machine event (tone, modem lines,\n"
    "                  CTS, display mode) with microseconds since start\n";

}  // namespace beeplo::platform
