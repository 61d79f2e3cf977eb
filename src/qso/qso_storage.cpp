#include "qso/qso_storage.h"

#include "platform/machine.h"
#include "qso/qso_trainer_state.h"
#include "settings/trainer_files.h"

namespace beeplo {

void qso_settings_load() {
  if (qso_trainer.settings_loaded) return;
  qso_trainer.settings_loaded = true;
  trainer_file_load();
  bool damaged = trainer_files.damaged;
  qso_trainer.settings = qso::qso_settings_read(trainer_files.file, damaged);
  qso_trainer.damaged = damaged;
}

bool qso_settings_save() {
  qso::qso_settings_put(qso_trainer.settings, trainer_files.file);
  const bool saved = trainer_file_save();
  if (saved) qso_trainer.damaged = false;
  return saved;
}

std::uint64_t qso_contact_seed() {
  return platform::machine().seed_base() * 1'000'033u + ++qso_trainer.contacts;
}

}  // namespace beeplo
