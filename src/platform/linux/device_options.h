// The Linux build's options for its devices: what COM1 and COM2 are, where
// the sound goes, and the event trace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/keyer.h"

namespace beeplo::platform {

// What a serial port of the key interface is on Linux.
struct ComDeviceChoice {
  enum class Kind { mouse, keyboard, input, fifo, serial };
  ComDeviceChoice() = default;
  ComDeviceChoice(Kind kind_, std::string path_ = {}, std::optional<std::uint32_t> key_ = {})
      : kind(kind_), path(std::move(path_)), key(key_) {}
  // The terminal's left mouse button is the hand key (CTS).
  Kind kind = Kind::mouse;
  // input: the input event device; fifo: the named pipe; serial: the
  // device path.
  std::string path;
  // The key that keys. input: its Linux key code (KEY_LEFTCTRL is 29),
  // none for any key of the device; keyboard: its number in the terminal's
  // keyboard protocol (right Ctrl, 57448, unless another is named).
  std::optional<std::uint32_t> key;
  // A paddle behind the port (keyer.h): its levers go through the keyer.
  // input and keyboard: `key` the first lever's key, `second_key` the
  // second's. Named two keys (input:PATH:DIT,DAH, keyboard:DIT,DAH), or
  // any device with --keyer (paddle_choice).
  bool paddle = false;
  std::optional<std::uint32_t> second_key;
  bool operator==(const ComDeviceChoice&) const = default;
};

// The choice read as a paddle: a mouse's left and right buttons, a serial
// device's CTS and DSR, a named pipe's lever bytes; an input device or the
// keyboard with one key named or none gets left and right Ctrl.
ComDeviceChoice paddle_choice(ComDeviceChoice choice);

// The keys named in the options, with their codes on each device.
struct KeyName {
  std::string_view name;
  std::uint32_t input_code;     // Linux input event code
  std::uint32_t terminal_code;  // the terminal's keyboard protocol
};
extern const KeyName key_names[5];
// The right Ctrl key, which keys the keyboard device unless another is named.
inline constexpr std::uint32_t terminal_right_ctrl = 57448;

struct AudioChoice {
  enum class Kind { default_output, none, wav, device };
  Kind kind = Kind::default_output;
  std::string path;  // wav: the file; device: the output device's name or index
  bool operator==(const AudioChoice&) const = default;
};

// How the sound is rendered, wherever it goes.
struct SoundChoice {
  // The sidetone's pitch (--pitch); none: the divisor's own tone. The
  // other signals keep their distance from it.
  std::optional<int> pitch_hz;
  int volume_percent = 100;  // of the full sidetone level (--volume)
  bool operator==(const SoundChoice&) const = default;
};
inline constexpr int pitch_lowest_hz = 300;
inline constexpr int pitch_highest_hz = 1500;

struct DeviceOptions {
  ComDeviceChoice com1;
  ComDeviceChoice com2;
  // --keyer and the keyer's options: every port is read as a paddle with
  // these settings when `keyer_on` (--keyer a, b, ultimatic or straight);
  // a port whose device names two keys is a paddle in any case.
  KeyerSettings keyer;
  bool keyer_on = false;
  AudioChoice audio;
  SoundChoice sound;
  std::string trace_path;  // empty: no trace
};

// "mouse", "keyboard[:KEY]", "input:PATH[:KEY]", "fifo:PATH", or a serial
// device path (it must contain a '/', such as /dev/ttyUSB0). KEY is a name
// of key_names or a number (a code of the device); two keys, DIT,DAH, name
// a paddle's levers. In input:PATH:KEY the
// key is what follows the last ':' when that is a word of letters and
// digits, as no event device's name ends so (those in /dev/input/by-path
// hold colons of their own). Nothing, with a message, for anything else.
std::optional<ComDeviceChoice> com_device_choice_parse(std::string_view text, std::string& error);
// "default", "none", "wav:FILE" or "device:NAME" (a name or an index).
std::optional<AudioChoice> audio_choice_parse(std::string_view text, std::string& error);

// Whether an option name (with its dashes: "--com1") is one of the device
// options; each takes one value.
bool device_option_known(std::string_view name);
// Takes a device option's value. False, with a message that names the
// option, when the value is not valid.
bool device_option_apply(DeviceOptions& options, std::string_view name, std::string_view value,
                         std::string& error);

// The lines of --help that describe the device options.
extern const std::string_view device_options_help;

}  // namespace beeplo::platform
