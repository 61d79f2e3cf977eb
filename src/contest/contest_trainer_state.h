// The contest/DX trainer's state: its settings file as read, the call and
// country lists, the runs started.
#pragma once

#include <cstdint>
#include <optional>

#include "callbook/sources.h"
#include "contest/contest_settings.h"

namespace beeplo {

struct ContestTrainerState {
  // TRAINERS.INI as read at the trainer's first use in this run, with every
  // change since; written whole after each change.
  bool settings_loaded = false;
  contest::TrainerSettings settings;
  // The notice of a damaged file is shown once a run.
  bool damage_shown = false;
  // The last write of the file failed.
  bool save_failed = false;
  // The calls and countries, read at the trainer's first use.
  std::optional<callbook::Callbook> callbook;
  // Runs started in this run of the program; each run's seed takes it in.
  std::uint64_t runs = 0;

  void reset() { *this = ContestTrainerState(); }
};

extern ContestTrainerState contest_trainer;

}  // namespace beeplo
