/*
 * Checks how command-line text becomes device settings: the parsers for key line devices and sound
 * outputs, then device_option_apply, which stores a value into DeviceOptions by the option's name,
 * and paddle_choice, which turns a device choice into one read as a paddle. The tests are mostly
 * tables of text and expected result. Two rules run through them: a refusal comes with a message,
 * and it leaves the settings it concerns as they were.
 */
#include "platform/linux/device_options.h"

#include <gtest/gtest.h>

namespace beeplo::platform {
namespace {

using Kind = ComDeviceChoice::Kind;

// Builds the expected choice for a device with two keys: the first goes where a single key would,
// the second into second_key, and the paddle flag is set. For instance, leftctrl,rightctrl on an
// input device expects 29 and 97.
ComDeviceChoice paddle(Kind kind, std::string path, std::uint32_t first, std::uint32_t second) {
  ComDeviceChoice choice{kind, std::move(path), first};
  choice.paddle = true;
  choice.second_key = second;
  return choice;
}

TEST(DeviceOptions, KeyLineDevicesAreTheMouseTheKeyboardAnInputDeviceAFifoOrASerialPath) {
  struct Case {
    std::string_view text;
    std::optional<ComDeviceChoice> choice;
  };
  // Key names map to two sets of numbers: leftctrl is 57442 for the keyboard but 29 for an input
  // device. A bare "keyboard" gives the same choice as keyboard:rightctrl, while an input device
  // without a key leaves the key at its default. The numbers are tried just outside their limits:
  // 0 and 1114112 for the keyboard, 768 for an input device. Of two keys both must be valid, so a
  // trailing comma is refused.
  const Case cases[] = {
      {"mouse", ComDeviceChoice{Kind::mouse, ""}},
      {"fifo:/tmp/key", ComDeviceChoice{Kind::fifo, "/tmp/key"}},
      {"fifo:key", ComDeviceChoice{Kind::fifo, "key"}},
      {"/dev/ttyUSB0", ComDeviceChoice{Kind::serial, "/dev/ttyUSB0"}},
      {"./ttyACM0", ComDeviceChoice{Kind::serial, "./ttyACM0"}},
      {"keyboard", ComDeviceChoice{Kind::keyboard, "", 57448}},
      {"keyboard:rightctrl", ComDeviceChoice{Kind::keyboard, "", 57448}},
      {"keyboard:leftctrl", ComDeviceChoice{Kind::keyboard, "", 57442}},
      {"keyboard:leftbrace", ComDeviceChoice{Kind::keyboard, "", '['}},
      {"keyboard:rightbrace", ComDeviceChoice{Kind::keyboard, "", ']'}},
      {"keyboard:space", ComDeviceChoice{Kind::keyboard, "", ' '}},
      {"keyboard:57376", ComDeviceChoice{Kind::keyboard, "", 57376}},
      {"keyboard:", std::nullopt},
      {"keyboard:ctrl", std::nullopt},
      {"keyboard:0", std::nullopt},
      {"keyboard:1114112", std::nullopt},
      {"keyboards", std::nullopt},
      {"input:/dev/input/event5", ComDeviceChoice{Kind::input, "/dev/input/event5"}},
      {"input:/dev/input/event5:leftctrl", ComDeviceChoice{Kind::input, "/dev/input/event5", 29}},
      {"input:/dev/input/event5:rightctrl", ComDeviceChoice{Kind::input, "/dev/input/event5", 97}},
      {"input:ev:leftbrace", ComDeviceChoice{Kind::input, "ev", 26}},
      {"input:ev:rightbrace", ComDeviceChoice{Kind::input, "ev", 27}},
      {"input:ev:space", ComDeviceChoice{Kind::input, "ev", 57}},
      {"input:ev:30", ComDeviceChoice{Kind::input, "ev", 30}},
      {"input:/dev/input/by-id/usb-Key_Adapter-event-kbd",
       ComDeviceChoice{Kind::input, "/dev/input/by-id/usb-Key_Adapter-event-kbd"}},
      // The names in by-path hold colons: none of them is a key.
      {"input:/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-kbd",
       ComDeviceChoice{Kind::input, "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-kbd"}},
      {"input:/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-kbd:space",
       ComDeviceChoice{Kind::input, "/dev/input/by-path/pci-0000:00:14.0-usb-0:1:1.0-event-kbd",
                       57}},
      // Two keys: a paddle's levers.
      {"input:/dev/input/event5:leftctrl,rightctrl",
       paddle(Kind::input, "/dev/input/event5", 29, 97)},
      {"input:ev:leftbrace,30", paddle(Kind::input, "ev", 26, 30)},
      {"keyboard:leftbrace,rightbrace", paddle(Kind::keyboard, "", '[', ']')},
      {"keyboard:leftctrl,rightctrl", paddle(Kind::keyboard, "", 57442, 57448)},
      {"keyboard:leftctrl,", std::nullopt},
      {"keyboard:leftctrl,ctrl", std::nullopt},
      {"input:ev:leftctrl,rigthctrl", std::nullopt},
      {"input:", std::nullopt},
      {"input::space", std::nullopt},
      {"input:/dev/input/event5:rigthctrl", std::nullopt},
      {"input:/dev/input/event5:768", std::nullopt},
      {"fifo:", std::nullopt},
      {"", std::nullopt},
      {"Mouse", std::nullopt},
      {"ttyUSB0", std::nullopt},
      {"/dev/", std::nullopt},
  };
  for (const Case& c : cases) {
    // A fresh string for each case: the check below takes an empty error as the sign of success,
    // and a message left over from an earlier case would upset it.
    std::string error;
    EXPECT_EQ(com_device_choice_parse(c.text, error), c.choice) << c.text;
    // A message is there exactly when the text was refused: no silent refusal, and no complaint
    // along with an accepted choice.
    EXPECT_EQ(error.empty(), c.choice.has_value()) << c.text;
  }
}

TEST(DeviceOptions, SoundOutputsAreDefaultNoneAWavFileOrANamedDevice) {
  struct Case {
    std::string_view text;
    std::optional<AudioChoice> choice;
  };
  // What follows the colon is kept as text: device:3 yields the name "3", not a number. A prefix
  // with nothing after it is refused, and so is the empty text; it does not fall back to the
  // default output.
  const Case cases[] = {
      {"default", AudioChoice{AudioChoice::Kind::default_output, ""}},
      {"none", AudioChoice{AudioChoice::Kind::none, ""}},
      {"wav:out.wav", AudioChoice{AudioChoice::Kind::wav, "out.wav"}},
      {"wav:", std::nullopt},
      {"device:USB Audio", AudioChoice{AudioChoice::Kind::device, "USB Audio"}},
      {"device:3", AudioChoice{AudioChoice::Kind::device, "3"}},
      {"device:", std::nullopt},
      {"alsa", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(audio_choice_parse(c.text, error), c.choice) << c.text;
    EXPECT_EQ(error.empty(), c.choice.has_value()) << c.text;
  }
}

TEST(DeviceOptions, OptionsTakeTheirValuesAndNameThemselvesInMessages) {
  // One object goes through the whole test, so the checks also show that the options keep out of
  // each other's way: setting --com2 must leave com1 at the mouse.
  DeviceOptions options;
  EXPECT_EQ(options.com1.kind, Kind::mouse) << "the mouse key by default";
  EXPECT_EQ(options.com2.kind, Kind::mouse);
  EXPECT_EQ(options.audio.kind, AudioChoice::Kind::default_output);
  std::string error;
  EXPECT_TRUE(device_option_apply(options, "--com2", "fifo:/tmp/k", error));
  EXPECT_TRUE(device_option_apply(options, "--audio", "none", error));
  EXPECT_TRUE(device_option_apply(options, "--trace", "t.log", error));
  EXPECT_EQ(options.com1.kind, Kind::mouse);
  EXPECT_EQ(options.com2, (ComDeviceChoice{Kind::fifo, "/tmp/k"}));
  EXPECT_EQ(options.audio.kind, AudioChoice::Kind::none);
  EXPECT_EQ(options.trace_path, "t.log");

  // From here on the values are refused. The message begins with the option's name and quotes the
  // part at fault: COM1 is quoted whole, but for keyboard:ctrl only "ctrl" is.
  EXPECT_FALSE(device_option_apply(options, "--com1", "COM1", error));
  EXPECT_EQ(error,
            "--com1: \"COM1\" is not a key line device: give mouse, keyboard[:KEY], "
            "input:PATH[:KEY], fifo:PATH or the path of a serial device such as /dev/ttyUSB0");
  EXPECT_FALSE(device_option_apply(options, "--com2", "keyboard:ctrl", error));
  EXPECT_EQ(error,
            "--com2: \"ctrl\" is not a key: give leftctrl, rightctrl, leftbrace, rightbrace, "
            "space, or a number from 1 to 1114111 (the terminal's number of the key)");
  // The same bad key as above is answered with another range, because the number would be a key
  // code of the input device, up to 767, and not the terminal's number, up to 1114111.
  EXPECT_FALSE(device_option_apply(options, "--com2", "input:/dev/input/event5:ctrl", error));
  EXPECT_EQ(error,
            "--com2: \"ctrl\" is not a key: give leftctrl, rightctrl, leftbrace, rightbrace, "
            "space, or a number from 1 to 767 (a key code of the input device)");
  EXPECT_FALSE(device_option_apply(options, "--audio", "loud", error));
  EXPECT_EQ(error,
            "--audio: \"loud\" is not a sound output: give default, none, wav:FILE or device:NAME");
  EXPECT_FALSE(device_option_apply(options, "--trace", "", error));
  EXPECT_EQ(error, "--trace: needs the name of the file to write");
  EXPECT_EQ(options.com1.kind, Kind::mouse) << "a refused value changes nothing";

  // Being recognised is not enough: each name listed must also appear in the help text. A new
  // option gets this check only once its name is added here.
  for (const std::string_view name :
       {"--com1", "--com2", "--audio", "--trace", "--pitch", "--volume", "--keyer", "--keyer-speed",
        "--keyer-weight", "--keyer-levers"}) {
    EXPECT_TRUE(device_option_known(name)) << name;
    EXPECT_NE(device_options_help.find(name), std::string_view::npos) << name;
  }
  EXPECT_FALSE(device_option_known("--com3"));
}

TEST(DeviceOptions, PitchAndVolumeAreWholeNumbersInTheirRanges) {
  struct Case {
    std::string_view name;
    std::string_view value;
    // The whole setting expected, not just the half that changes: --pitch 300 keeps the volume at
    // 100, and --volume 35 leaves the pitch unset.
    std::optional<SoundChoice> sound;  // nothing: refused
  };
  // Both ends of each range are accepted and their neighbours refused: 299 and 1501 for the pitch,
  // -1 and 101 for the volume. The whole text must be the number, so a leading space, a fraction
  // or a percent sign is refused. The value of twenty digits does not fit in 64 bits and must be
  // refused rather than wrap round into the range.
  const Case cases[] = {
      {"--pitch", "300", SoundChoice{300, 100}},
      {"--pitch", "1500", SoundChoice{1500, 100}},
      {"--pitch", "700", SoundChoice{700, 100}},
      {"--pitch", "299", std::nullopt},
      {"--pitch", "1501", std::nullopt},
      {"--pitch", "700.5", std::nullopt},
      {"--pitch", " 700", std::nullopt},
      {"--pitch", "", std::nullopt},
      {"--pitch", "99999999999999999999", std::nullopt},
      {"--volume", "0", SoundChoice{std::nullopt, 0}},
      {"--volume", "100", SoundChoice{std::nullopt, 100}},
      {"--volume", "35", SoundChoice{std::nullopt, 35}},
      {"--volume", "101", std::nullopt},
      {"--volume", "-1", std::nullopt},
      {"--volume", "50%", std::nullopt},
  };
  for (const Case& c : cases) {
    // Fresh options let a refused case be compared with the defaults, and keep one case's pitch
    // out of the next one's expected setting.
    DeviceOptions options;
    std::string error;
    const bool taken = device_option_apply(options, c.name, c.value, error);
    EXPECT_EQ(taken, c.sound.has_value()) << c.name << " " << c.value;
    if (c.sound) {
      EXPECT_EQ(options.sound, *c.sound) << c.name << " " << c.value;
    } else {
      EXPECT_EQ(options.sound, SoundChoice{}) << "a refused value changes nothing";
      // Searching backwards from position 0 can match only at the very start, so the message must
      // begin with, for example, --volume: "101". The rest of the wording is left open here and
      // checked in full once below, for the pitch.
      EXPECT_EQ(error.rfind(std::string(c.name) + ": \"" + std::string(c.value) + "\"", 0), 0u)
          << error;
    }
  }
  std::string error;
  DeviceOptions options;
  EXPECT_FALSE(device_option_apply(options, "--pitch", "2000", error));
  EXPECT_EQ(error, "--pitch: \"2000\" is not a whole number from 300 to 1500 (Hz)");
}

TEST(DeviceOptions, KeyerOptionsSetTheModeSpeedWeightAndLeversOrSayWhatToGive) {
  struct Case {
    std::string_view name;
    std::string_view value;
    const char* error;  // nullptr: taken
  };
  // Mode names depend on case: b is on offer, but B is refused. The speed is tried at both ends, 5
  // and 60, and just outside them, at 4 and 61; the weight at its lower end, 25, and just above
  // its upper one, at 76.
  const Case cases[] = {
      {"--keyer", "a", nullptr},
      {"--keyer", "ultimatic", nullptr},
      {"--keyer", "B", "--keyer: \"B\" is not a keyer mode: give a, b, ultimatic, straight or off"},
      {"--keyer-speed", "5", nullptr},
      {"--keyer-speed", "60", nullptr},
      {"--keyer-speed", "4",
       "--keyer-speed: \"4\" is not a whole number from 5 to 60 (words per minute), or send (the "
       "send speed)"},
      {"--keyer-speed", "61",
       "--keyer-speed: \"61\" is not a whole number from 5 to 60 (words per minute), or send (the "
       "send speed)"},
      {"--keyer-speed", "2x",
       "--keyer-speed: \"2x\" is not a whole number from 5 to 60 (words per minute), or send (the "
       "send speed)"},
      {"--keyer-weight", "25", nullptr},
      {"--keyer-weight", "76",
       "--keyer-weight: \"76\" is not a whole number from 25 to 75 (percent of a dit's period; "
       "50: dits as long as their spaces)"},
      {"--keyer-levers", "swapped", nullptr},
      {"--keyer-levers", "reversed",
       "--keyer-levers: \"reversed\" is not a way round: give normal "
       "(dit on the left, on CTS) or swapped"},
  };
  for (const Case& c : cases) {
    DeviceOptions options;
    std::string error;
    EXPECT_EQ(device_option_apply(options, c.name, c.value, error), c.error == nullptr)
        << c.name << " " << c.value;
    // A value that is taken must leave the error empty, as it was before the call; a refused one
    // must give the whole message, word for word.
    EXPECT_EQ(error, c.error ? c.error : "") << c.name << " " << c.value;
    if (c.error) {
      EXPECT_EQ(options.keyer, KeyerSettings{}) << "a refused value changes nothing";
    }
  }
  DeviceOptions options;
  std::string error;
  EXPECT_FALSE(options.keyer_on) << "a straight key unless asked";
  // The first pair is spelled out because the list's type is deduced from it; the braced pairs
  // after it have no type of their own. All four options go into one object, so each must leave
  // the settings of the others alone.
  for (const auto& [name, value] : {std::pair{"--keyer", "a"},
                                    {"--keyer-speed", "32"},
                                    {"--keyer-weight", "55"},
                                    {"--keyer-levers", "swapped"}}) {
    ASSERT_TRUE(device_option_apply(options, name, value, error)) << error;
  }
  EXPECT_TRUE(options.keyer_on);
  // The speed, weight and swapped levers appear here as 32, 55 and true. Whether the keyer runs at
  // all is held apart from these settings, in keyer_on, which choosing a mode turns on.
  EXPECT_EQ(options.keyer, (KeyerSettings{KeyerMode::iambic_a, 32, 55, true}));
  // Giving send in place of a number empties wpm, so the 32 set above must be gone afterwards.
  ASSERT_TRUE(device_option_apply(options, "--keyer-speed", "send", error));
  ASSERT_TRUE(device_option_apply(options, "--keyer", "off", error));
  EXPECT_FALSE(options.keyer_on);
  EXPECT_FALSE(options.keyer.wpm);
}

// With --keyer every device is read as a paddle; the keyboard and an input
// device without two keys named take left and right Ctrl.
TEST(DeviceOptions, AnyDeviceReadAsAPaddle) {
  // A single key already chosen is dropped, not kept as one of the levers: key 57 becomes 29 and
  // 97. Two keys that were named, such as 26 and 27, pass through unchanged.
  const std::pair<ComDeviceChoice, ComDeviceChoice> cases[] = {
      {{Kind::keyboard, "", 57448}, paddle(Kind::keyboard, "", 57442, 57448)},
      {{Kind::input, "ev"}, paddle(Kind::input, "ev", 29, 97)},
      {{Kind::input, "ev", 57}, paddle(Kind::input, "ev", 29, 97)},
      {paddle(Kind::input, "ev", 26, 27), paddle(Kind::input, "ev", 26, 27)},
  };
  for (const auto& [choice, read] : cases) EXPECT_EQ(paddle_choice(choice), read) << choice.path;
  // These kinds have no keys to fill in, so they gain the paddle flag and must not be given a
  // second key.
  for (const Kind kind : {Kind::mouse, Kind::fifo, Kind::serial}) {
    const ComDeviceChoice read = paddle_choice({kind, "p"});
    EXPECT_TRUE(read.paddle);
    EXPECT_FALSE(read.second_key);
  }
}

}  // namespace
}  // namespace beeplo::platform
