// The files the interactive trainers share: their settings file
// TRAINERS.INI, beside BEEPLO.INI, and the call and country lists. Each is
// read once a run, at the first use of a trainer, through the machine's
// read-only file access.
//
// The settings file is held here whole: each trainer reads its keys from
// it, sets them in it after a change and writes it all, so no trainer
// writes back another trainer's keys as they stood when it read them.
#pragma once

#include <optional>
#include <string>

#include "callbook/sources.h"
#include "settings/trainer_file.h"

namespace beeplo {

struct TrainerFilesState {
  // TRAINERS.INI as read, with every trainer's changes since.
  bool loaded = false;
  TrainerFile file;
  // The file as this copy last saw it on disk (read or written): another
  // copy of the program that changed it since is noticed at the next save.
  TrainerFile base;
  std::string base_text;
  // The file as read was damaged (not the format, too large, unreadable): it
  // was taken as empty (every trainer's defaults), and is written anew at
  // the next change, once kept as TRAINERS.INI.bak.
  bool damaged = false;
  bool kept_aside = false;
  // The last save found another copy's changes and merged them in; some
  // save of this run did.
  bool merged = false;
  bool merged_ever = false;
  // The last write of the file failed.
  bool save_failed = false;
  // The calls and countries, read at the first use of a trainer.
  std::optional<callbook::Callbook> callbook;

  void reset() { *this = TrainerFilesState(); }
};

extern TrainerFilesState trainer_files;

// The folder of BEEPLO.INI and the trainers' file name; empty when the
// settings file has no folder (then nothing is read or written).
std::string trainer_file_path();

// Reads TRAINERS.INI into trainer_files once a run: a missing file is an
// empty one, a damaged one (also one too large or that cannot be read) is
// empty and marked damaged.
void trainer_file_load();
// Writes the file whole, replacing the old one at once; false when it
// could not be written (trainer_files.save_failed tells it too). A file
// that another copy of the program changed since this one saw it gets this
// copy's changes merged in (TrainerFile::merged) instead of being
// overwritten. A damaged file is first kept as TRAINERS.INI.bak (no save
// when that fails); a written file is no longer damaged.
bool trainer_file_save();

// Reads the call and country lists once a run: the files the operator
// named (data_files()), else hamradio-files'.
// The line a trainer's menu shows of TRAINERS.INI: that it cannot be
// written, or that another copy's changes saved meanwhile were kept with
// this one's; empty when there is nothing to say.
std::string trainer_file_notice();

void trainer_callbook_load();

// A path in at most `room` characters: shortened in the middle, its start
// and its file name kept ("/usr/share/.../MASTER.SCP"); a name too long
// for the room keeps its end.
std::string path_fit(const std::string& path, std::size_t room);

// What the trainers' menus say of the lists in use (read first), in 72
// characters: "Calls      2345 calls from /usr/share/...", "Countries  ...",
// or that the generator or the built-in table is in use and why.
std::string callbook_calls_line();
std::string callbook_countries_line();

// The code trainer's send speed in words per minute (the label of its
// send-speed item).
int send_speed_wpm();

}  // namespace beeplo
