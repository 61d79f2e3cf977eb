// The QSO trainer's part of the trainers' files (settings/trainer_files.h):
// its settings in TRAINERS.INI's [qso], and the seeds of its contacts.
#pragma once

#include <cstdint>
#include <string>

#include "qso/contact_history.h"

namespace beeplo {

// Reads [qso] from TRAINERS.INI (read once a run) into qso_trainer.settings,
// once a run.
void qso_settings_load();
// Sets [qso] in the file and writes it; false when it could not be written
// (trainer_files.save_failed tells it too).
bool qso_settings_save();

// A number for the next contact: from the seed base (machine.h) and the
// contacts before it.
std::uint64_t qso_contact_seed();

// QSO.LOG beside TRAINERS.INI; empty when the settings file has no folder.
std::string qso_history_path();
// Reads the history once a run into qso_trainer.history.
void qso_history_load();
// Adds a contact and writes the file whole; false when it could not be
// written (or was not read).
bool qso_history_add(const qso::ContactRecord& record);
// What is wrong with the file, for the menu; empty when nothing.
std::string qso_history_problem();

}  // namespace beeplo
