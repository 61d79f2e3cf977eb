// The QSO trainer's part of the trainers' files (settings/trainer_files.h):
// its settings in TRAINERS.INI's [qso], and the seeds of its contacts.
#pragma once

#include <cstdint>

namespace beeplo {

// Reads [qso] from TRAINERS.INI (read once a run) into qso_trainer.settings,
// once a run.
void qso_settings_load();
// Sets [qso] in the file and writes it; false when it could not be written
// (trainer_files.save_failed tells it too).
bool qso_settings_save();

// A seed for the next contact: the seed base (machine.h) and the contacts before it.
std::uint64_t qso_contact_seed();

}  // namespace beeplo
