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

// The station's CQ ("CQ CQ ... DE call call ... K") in its copy on the
// screen, once it is over; empty when none came within the wait limit.
inline std::string qso_cq_on_screen(PtyTerminal& t) {
  std::string cq;
  t.wait_for([&] {
    for (int r = 0; r < 25; ++r) {
      const std::string row = t.row_text(r);
      const std::size_t at = row.find("CQ CQ");
      const std::size_t end = row.find(" K ", at == std::string::npos ? 0 : at);
      if (at != std::string::npos && end != std::string::npos) {
        cq = row.substr(at, end + 2 - at);
        return true;
      }
    }
    return false;
  });
  return cq;
}

// The station's call from that CQ; empty when there is none.
inline std::string qso_cq_call(const std::string& cq) {
  const std::size_t de = cq.find(" DE ");
  if (de == std::string::npos) return {};
  const std::string call = cq.substr(de + 4);
  return call.substr(0, call.find(' '));
}

}  // namespace beeplo::e2e
