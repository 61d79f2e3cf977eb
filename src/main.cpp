// beeplo: the Morse code trainer on a Linux terminal.
#include <string>

#include "platform/linux/linux_main.h"
#include "settings/settings.h"
#include "settings/trainer_file.h"
#include "shell/lifecycle.h"

int main(int argc, char** argv) {
  // The files the program keeps in the current directory, which no device
  // option may name.
  const std::vector<beeplo::platform::KeptFile> kept = {
      {beeplo::settings_file_name, "the settings file"},
      {std::string(beeplo::trainer_file_name), "the trainers' settings file"},
  };
  return beeplo::platform::linux_main(argc, argv, beeplo::program_run, kept);
}
