// The whole-program soak: the real program (program_run, its main menu and
// every screen behind it) on the simulated machine for as many random keys
// as asked, with the key lines of both ports toggling at random. The keys
// lean towards what the screens react to: menu and hot-key letters,
// F-keys, Esc, Enter, arrows, letters and digits.
//
// After every key it checks that the program is well: virtual time goes
// on (a watchdog on the real clock ends the process when the program
// loops without waiting), the settings the program sets keep to their
// ranges and pairs, the fields it never sets keep their values, and
// text_buffer's last bytes stay 0. At the end it leaves through the main
// menu's exit and its confirmation and checks the settings file written.
// An exit the random keys confirm themselves is a run that ended; the
// program is started again over the files it left, as the operator would.
//
// A seed gives the same run on every system (its own generator).
#pragma once

#include <cstdint>
#include <string>

namespace beeplo::soak {

struct SoakOptions {
  std::uint64_t seed = 1;
  std::uint64_t keys = 10'000;
  // Seconds of the real clock without a key taken before the watchdog
  // calls the program stuck.
  double stuck_after_s = 60;
};

struct SoakResult {
  std::uint64_t keys = 0;         // random keys typed
  std::uint64_t runs = 0;         // times the program ran to its exit
  double virtual_seconds = 0;     // on the simulated machine's clock
  std::uint64_t fingerprint = 0;  // of every screen seen after a key: equal runs, equal prints
  std::uint64_t saves = 0;        // files the program wrote
  std::string failure;            // empty when every check held
  int last_exit_status = -1;
};

SoakResult soak_run(const SoakOptions& options);

}  // namespace beeplo::soak
