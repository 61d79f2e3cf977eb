// The contest trainer's settings and best scores in the trainers' settings
// file (settings/trainer_files.h), and the seeds of its runs.
#pragma once

#include <cstdint>

namespace beeplo {

// Reads the contest's settings and scores from TRAINERS.INI (read once a
// run) into contest_trainer.settings, and the call and country lists.
void contest_settings_load();
// Sets the contest's settings and best scores in the file and writes it;
// false when it could not be written (trainer_files.save_failed tells it
// too).
bool contest_settings_save();

// Reads the call and country lists once a run.
void contest_callbook_load();

// A seed for the next run: the seed base (machine.h) and the runs before it.
std::uint64_t contest_run_seed();

}  // namespace beeplo
