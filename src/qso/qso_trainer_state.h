// The QSO trainer's state: its settings as read from TRAINERS.INI, the
// contacts held in this run (for their seeds).
#pragma once

#include <cstdint>
#include <vector>

#include "qso/contact_history.h"
#include "qso/qso_settings.h"

namespace beeplo {

struct QsoTrainerState {
  // The trainer's part of TRAINERS.INI as read at its first use in this
  // run, with every change since; set in the file and written after each
  // change.
  bool settings_loaded = false;
  qso::QsoTrainerSettings settings;
  // A value of [qso] could not be read (or the whole file), and the notice
  // of it is shown once a run.
  bool damaged = false;
  bool damage_shown = false;
  // Contacts started in this run of the program; each one's seed takes it in.
  std::uint64_t contacts = 0;
  // QSO.LOG as read at the first use in this run, with the contacts since;
  // unread: the file is there and cannot be read (it is then never
  // written); save_failed: the last write failed.
  bool history_loaded = false;
  std::vector<qso::ContactRecord> history;
  bool history_unread = false;
  bool history_save_failed = false;

  void reset() { *this = QsoTrainerState(); }
};

extern QsoTrainerState qso_trainer;

}  // namespace beeplo
