// The practice history's file, PRACTICE.LOG beside BEEPLO.INI
// (trainer/practice_history.h): read once a run, written whole after each
// checked practice. Without a settings folder the history lasts for the
// run only.
#pragma once

#include <string>

#include "trainer/practice_history.h"

namespace beeplo {

// The folder of BEEPLO.INI and the history's name; empty when the settings
// file has no folder.
std::string practice_history_path();

// Reads the file into trainer.history once a run. A file that is there but
// cannot be read (too large, not a regular file) is left alone: nothing is
// written over it (trainer.history_unread).
void history_load();

// Adds a practice to trainer.history and writes the file; false when it
// could not be written (trainer.history_save_failed), or was not read.
bool history_add(const PracticeRecord& record);

// What the screens say when the file could not be read or written, naming
// it and what to do; empty when all is well.
std::string history_problem();

}  // namespace beeplo
