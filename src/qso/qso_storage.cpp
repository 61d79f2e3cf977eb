/*
 * Moves the trainer's settings and contact history between the files and qso_trainer, and gives
 * each contact its seed. The loaders run once and mark themselves done before reading, so a failed
 * read is not tried again in the same run. qso_history_add loads first, so a new contact joins the
 * older ones, and then rewrites the file whole unless it was there and unreadable.
 */
#include "qso/qso_storage.h"

#include <array>
#include <span>
#include <vector>

#include "platform/machine.h"
#include "qso/qso_trainer_state.h"
#include "settings/trainer_files.h"

namespace beeplo {

namespace {

// A history file of more is not ours.
constexpr std::size_t history_bytes_max = 16u << 20;

}  // namespace

void qso_settings_load() {
  if (qso_trainer.settings_loaded) return;
  qso_trainer.settings_loaded = true;
  trainer_file_load();
  // A fault in the file as a whole counts as damage to [qso] too, so the flag starts from it.
  bool damaged = trainer_files.damaged;
  qso_trainer.settings = qso::qso_settings_read(trainer_files.file, damaged);
  qso_trainer.damaged = damaged;
}

bool qso_settings_save() {
  qso::qso_settings_put(qso_trainer.settings, trainer_files.file);
  const bool saved = trainer_file_save();
  // Another copy's changes merged in: the trainer takes them too.
  if (saved && trainer_files.merged) {
    bool damaged = false;
    qso_trainer.settings = qso::qso_settings_read(trainer_files.file, damaged);
  }
  // A failed save leaves the flag as it was, since the file may still hold the bad value.
  if (saved) qso_trainer.damaged = false;
  return saved;
}

// The count goes up before it is added, so the first contact of a run adds 1 and the second adds
// 2.
std::uint64_t qso_contact_seed() {
  return qso::contact_number_of(platform::machine().seed_base() * 1'000'033u +
                                ++qso_trainer.contacts);
}

std::string qso_history_path() {
  const std::string trainers = trainer_file_path();
  const std::size_t slash = trainers.rfind('/');
  if (trainers.empty() || slash == std::string::npos) return {};
  return trainers.substr(0, slash + 1) + std::string(qso::contact_history_name);
}

void qso_history_load() {
  if (qso_trainer.history_loaded) return;
  qso_trainer.history_loaded = true;
  const std::string path = qso_history_path();
  if (path.empty()) return;
  platform::Machine& m = platform::machine();
  if (const auto text = m.file_read(path, history_bytes_max)) {
    qso_trainer.history = qso::contact_history_read(*text);
    return;
  }
  // Missing, or there and not readable as a whole: only a missing file
  // may be made anew.
  std::array<std::uint8_t, 1> probe{};
  qso_trainer.history_unread = m.file_read_existing(path, probe).has_value();
}

bool qso_history_add(const qso::ContactRecord& record) {
  qso_history_load();
  std::vector<qso::ContactRecord>& history = qso_trainer.history;
  history.push_back(record);
  // The oldest contact makes room; the new one stays in memory even when the file cannot be
  // written.
  if (history.size() > qso::contact_history_most) history.erase(history.begin());
  const std::string path = qso_history_path();
  if (path.empty() || qso_trainer.history_unread) return false;
  const std::string text = qso::contact_history_text(history);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  qso_trainer.history_save_failed =
      !platform::machine().file_replace(path, std::span(bytes, text.size()));
  return !qso_trainer.history_save_failed;
}

std::string qso_history_problem() {
  const std::string name(qso::contact_history_name);
  if (qso_trainer.history_unread) {
    return name + " cannot be read: contacts are not kept; move it away";
  }
  if (qso_trainer.history_save_failed) {
    return name + " cannot be written: contacts last until the program ends";
  }
  return {};
}

}  // namespace beeplo
