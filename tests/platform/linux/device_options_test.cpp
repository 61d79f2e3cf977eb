#include "platform/linux/device_options.h"

#include <gtest/gtest.h>

namespace beeplo::platform {
namespace {

using Kind = ComDeviceChoice::Kind;

TEST(DeviceOptions, KeyLineDevicesAreTheMouseTheKeyboardAnInputDeviceAFifoOrASerialPath) {
  struct Case {
    std::string_view text;
    std::optional<ComDeviceChoice> choice;
  };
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
    std::string error;
    EXPECT_EQ(com_device_choice_parse(c.text, error), c.choice) << c.text;
    EXPECT_EQ(error.empty(), c.choice.has_value()) << c.text;
  }
}

TEST(DeviceOptions, SoundOutputsAreDefaultNoneAWavFileOrANamedDevice) {
  struct Case {
    std::string_view text;
    std::optional<AudioChoice> choice;
  };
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

  EXPECT_FALSE(device_option_apply(options, "--com1", "COM1", error));
  EXPECT_EQ(error,
            "--com1: \"COM1\" is not a key line device: give mouse, keyboard[:KEY], "
            "input:PATH[:KEY], fifo:PATH or the path of a serial device such as /dev/ttyUSB0");
  EXPECT_FALSE(device_option_apply(options, "--com2", "keyboard:ctrl", error));
  EXPECT_EQ(error,
            "--com2: \"ctrl\" is not a key: give leftctrl, rightctrl, leftbrace, rightbrace, "
            "space, or a number from 1 to 1114111 (the terminal's number of the key)");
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

  for (const std::string_view name :
       {"--com1", "--com2", "--audio", "--trace", "--pitch", "--volume"}) {
    EXPECT_TRUE(device_option_known(name)) << name;
    EXPECT_NE(device_options_help.find(name), std::string_view::npos) << name;
  }
  EXPECT_FALSE(device_option_known("--com3"));
}

TEST(DeviceOptions, PitchAndVolumeAreWholeNumbersInTheirRanges) {
  struct Case {
    std::string_view name;
    std::string_view value;
    std::optional<SoundChoice> sound;  // nothing: refused
  };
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
    DeviceOptions options;
    std::string error;
    const bool taken = device_option_apply(options, c.name, c.value, error);
    EXPECT_EQ(taken, c.sound.has_value()) << c.name << " " << c.value;
    if (c.sound) {
      EXPECT_EQ(options.sound, *c.sound) << c.name << " " << c.value;
    } else {
      EXPECT_EQ(options.sound, SoundChoice{}) << "a refused value changes nothing";
      EXPECT_EQ(error.rfind(std::string(c.name) + ": \"" + std::string(c.value) + "\"", 0), 0u)
          << error;
    }
  }
  std::string error;
  DeviceOptions options;
  EXPECT_FALSE(device_option_apply(options, "--pitch", "2000", error));
  EXPECT_EQ(error, "--pitch: \"2000\" is not a whole number from 300 to 1500 (Hz)");
}

}  // namespace
}  // namespace beeplo::platform
