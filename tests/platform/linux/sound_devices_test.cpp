/*
 * Checks how the text a user gives picks a sound output device, and how the devices are listed for
 * that user. Both tests read the one constant table below, so the results do not depend on the
 * sound hardware of the computer that runs them. The list prints the same numbers that the choice
 * accepts.
 */
#include <gtest/gtest.h>

#include "platform/linux/sidetone_output.h"

namespace beeplo::platform {
namespace {

// The numbers have gaps (no 1, 2 or 4), so code that took a number for a position in the vector
// would fail here. The name of number 9 is also the start of number 3's name, which sets a whole
// name against a part.
const std::vector<SoundDevice> devices = {
    {0, "HDA Intel PCH: ALC892 Analog (hw:0,0)", "ALSA", false},
    {3, "USB Audio Device: - (hw:1,0)", "ALSA", false},
    {5, "pulse", "ALSA", false},
    {6, "default", "ALSA", true},
    {9, "USB Audio Device", "JACK Audio Connection Kit", false},
};

TEST(SoundDevices, ANameIsANumberTheWholeNameOrThePartOfOneDeviceOnly) {
  struct Case {
    std::string_view name;
    int index;  // -1: refused
    std::string_view error;
  };
  const Case cases[] = {
      {"3", 3, ""},
      {"6", 6, ""},
      {"default", 6, ""},
      {"USB Audio Device", 9, ""},  // whole name before a part of another
      {"alc892", 0, ""},            // a part, case ignored
      {"PULSE", 5, ""},
      {"usb", -1,
       "\"usb\" names 2 sound output devices; give its whole name or its number (beeplo "
       "--list-devices)"},
      {"4", -1, "no sound output device number \"4\"; beeplo --list-devices lists them"},
      {"speakers", -1, "no sound output device \"speakers\"; beeplo --list-devices lists them"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto chosen = sound_device_choose(devices, c.name, error);
    // A refusal is an empty result with the reason in error: "usb" is part of the names of both 3
    // and 9, so neither is taken.
    if (c.index < 0) {
      EXPECT_FALSE(chosen) << c.name;
      EXPECT_EQ(error, c.error) << c.name;
    } else {
      ASSERT_TRUE(chosen) << c.name << ": " << error;
      EXPECT_EQ(chosen->index, c.index) << c.name;
    }
  }
}

TEST(SoundDevices, TheListShowsEachNumberAndNameWithTheDefaultMarked) {
  EXPECT_EQ(sound_devices_text(devices),
            "Sound output devices, for --audio device:NAME or device:NUMBER:\n"
            "    0  HDA Intel PCH: ALC892 Analog (hw:0,0) (ALSA)\n"
            "    3  USB Audio Device: - (hw:1,0) (ALSA)\n"
            "    5  pulse (ALSA)\n"
            "*   6  default (ALSA)\n"
            "    9  USB Audio Device (JACK Audio Connection Kit)\n"
            "* the default output (--audio default)\n");
  EXPECT_EQ(sound_devices_text({}),
            "No sound output device found (the program then runs silently; --audio wav:FILE\n"
            "writes the sound into a file).\n");
}

}  // namespace
}  // namespace beeplo::platform
