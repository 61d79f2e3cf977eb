// beeplo: the Morse code trainer on a Linux terminal.
#include "platform/linux/linux_main.h"
#include "shell/lifecycle.h"

int main(int argc, char** argv) {
  return beeplo::platform::linux_main(argc, argv, beeplo::program_run);
}
