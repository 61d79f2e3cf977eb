// The QSO trainer of the built program opened in a pseudo-terminal, for the
// end-to-end tests of a contact: its files written in a scratch folder (the
// station keying evenly on a quiet band, so that what is tested is the
// contact, not the ear), the program started with the fifo key line and the
// sound in a WAV file, and the contact screen reached.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_terminal.h"
#include "e2e/run_seed.h"
#include "e2e/settings_files.h"

namespace beeplo::e2e {

inline constexpr const char* qso_main_title = "B E  -  E P  -  L O";
inline constexpr const char* qso_title = "Q S O   T R A I N E R";

// The call list the stations come from.
inline const std::vector<std::string> qso_calls = {"DL2XYZ", "G4ABC", "OH2BH", "JA1ZZZ"};

struct QsoStart {
  std::string who_starts = "station";  // or "operator"
  std::string answers = "keyed";       // or "typed"
  bool trace = false;                  // --trace trace.txt
};

// Starts the program in `dir` as `start` says and opens a contact; returns
// in the contact screen (a fatal failure says where it stopped).
inline void qso_contact_open(std::optional<PtyTerminal>& t, const std::filesystem::path& dir,
                             const QsoStart& start) {
  file_write(dir / "BEEPLO.INI", valid_settings(380));
  std::ofstream(dir / "TRAINERS.INI")
      << "version = 1\n[qso]\ncall = W1AW\nstart = " + start.who_starts +
             "\nspeed = 45\nanswers = " + start.answers +
             "\nfist = even\nnoise = 0\nfading = no\nqrm = no\n";
  std::ofstream list(dir / "calls.scp");
  for (const std::string& call : qso_calls) list << call << "\n";
  list.close();
  PtyTerminal::Options o;
  o.argv = {BEEPLO_PATH, "--audio", "wav:run.wav", "--calls", "calls.scp", "--com1", "fifo:key"};
  if (start.trace) o.argv.insert(o.argv.end(), {"--trace", "trace.txt"});
  o.directory = dir;
  o.environment = {{"BEEPLO_SEED", std::to_string(run_seed())}};
  t.emplace(o);
  ASSERT_TRUE(t->wait_for_text(qso_main_title)) << t->screen_text();
  t->type("q");
  ASSERT_TRUE(t->wait_for_text(qso_title)) << t->screen_text();
  t->type("s");
  ASSERT_TRUE(t->wait_for_text(start.answers == "typed" ? "You type" : "You key"))
      << t->screen_text();
}

}  // namespace beeplo::e2e
