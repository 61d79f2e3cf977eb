// Where the contest trainer's lists and settings come from: the call and
// country lists through the machine's read-only file access (the files the
// operator named, or hamradio-files'), and TRAINERS.INI in the folder of
// BEEPLO.INI, read once a run and written whole after every change.
#pragma once

#include <cstdint>
#include <string>

namespace beeplo {

// The folder of BEEPLO.INI and the trainers' file name; empty when the
// settings file has no folder (then nothing is read or written).
std::string trainer_file_path();

// Reads TRAINERS.INI into contest_trainer.settings once a run (a missing
// file gives the defaults; a damaged one the defaults and the damage mark).
void contest_settings_load();
// Writes the file with the contest's settings and best scores; false when
// it could not be written (contest_trainer.save_failed tells it too).
bool contest_settings_save();

// Reads the call and country lists once a run.
void contest_callbook_load();

// The code trainer's send speed in words per minute.
int send_speed_wpm();

// A seed for the next run: the calendar time and the runs before it.
std::uint64_t contest_run_seed();

}  // namespace beeplo
