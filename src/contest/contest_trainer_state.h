// The contest/DX trainer's state: its settings and best scores as read, the
// runs started. (The settings file itself and the call and country lists
// are the trainers' files, settings/trainer_files.h.)
#pragma once

#include <cstdint>

#include "contest/model/contest_settings.h"

namespace beeplo {

struct ContestTrainerState {
  // The contest's part of TRAINERS.INI as read at the trainer's first use
  // in this run, with every change since; set in the file and written after
  // each change.
  bool settings_loaded = false;
  contest::TrainerSettings settings;
  // The notice of a damaged file is shown once a run.
  bool damage_shown = false;
  // Runs started in this run of the program; each run's seed takes it in.
  std::uint64_t runs = 0;

  void reset() { *this = ContestTrainerState(); }
};

extern ContestTrainerState contest_trainer;

}  // namespace beeplo
