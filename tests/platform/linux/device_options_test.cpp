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

TEST(DeviceOptions, SoundOutputsAreDefaultNoneOrAWavFile) {
  struct Case {
    std::string_view text;
    std::optional<AudioChoice> choice;
  };
  const Case cases[] = {
      {"default", AudioChoice{AudioChoice::Kind::default_output, ""}},
      {"none", AudioChoice{AudioChoice::Kind::none, ""}},
      {"wav:out.wav", AudioChoice{AudioChoice::Kind::wav, "out.wav"}},
      {"wav:", std::nullopt},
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
  EXPECT_EQ(error, "--audio: \"loud\" is not a sound output: give default, none or wav:FILE");
  EXPECT_FALSE(device_option_apply(options, "--trace", "", error));
  EXPECT_EQ(error, "--trace: needs the name of the file to write");
  EXPECT_EQ(options.com1.kind, Kind::mouse) << "a refused value changes nothing";

  for (const std::string_view name : {"--com1", "--com2", "--audio", "--trace"}) {
    EXPECT_TRUE(device_option_known(name)) << name;
    EXPECT_NE(device_options_help.find(name), std::string_view::npos) << name;
  }
  EXPECT_FALSE(device_option_known("--com3"));
}

}  // namespace
}  // namespace beeplo::platform
