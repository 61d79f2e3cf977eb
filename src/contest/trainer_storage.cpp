/*
 * Carries the contest settings between contest_trainer and the file held in trainer_files, and
 * numbers the runs for their seeds.
 */
#include "contest/trainer_storage.h"

#include "contest/contest_trainer_state.h"
#include "platform/machine.h"
#include "settings/trainer_files.h"

namespace beeplo {

void contest_settings_load() {
  if (contest_trainer.settings_loaded) return;
  // Later calls return above, so they cannot overwrite settings changed in memory since.
  contest_trainer.settings_loaded = true;
  trainer_file_load();
  contest_trainer.settings = contest::read_trainer_settings(trainer_files.file, send_speed_wpm());
  if (trainer_files.damaged) contest_trainer.settings.damaged = true;
}

bool contest_settings_save() {
  contest::trainer_settings_put(contest_trainer.settings, trainer_files.file);
  const bool saved = trainer_file_save();
  // Another copy's changes merged in: the trainer takes them too.
  if (saved && trainer_files.merged) {
    contest_trainer.settings = contest::read_trainer_settings(trainer_files.file, send_speed_wpm());
  }
  if (saved) contest_trainer.settings.damaged = false;
  return saved;
}

void contest_callbook_load() { trainer_callbook_load(); }

std::uint64_t contest_run_seed() {
  // The count rises before it is added: with base 2 and no runs yet, 2000007, then 2000008.
  return platform::machine().seed_base() * 1'000'003u + ++contest_trainer.runs;
}

}  // namespace beeplo
