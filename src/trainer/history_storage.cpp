/*
 * Keeps trainer.history in step with its file. history_load fills it at most once a run, and
 * history_add loads first, appends, then writes the whole list back. The flags history_unread and
 * history_save_failed carry the outcome to history_problem, which words it for the screens.
 */
#include "trainer/history_storage.h"

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine.h"
#include "settings/settings.h"
#include "trainer/trainer_state.h"

namespace beeplo {

namespace {

// A history file of more is not ours.
constexpr std::size_t history_bytes_max = 16u << 20;

}  // namespace

std::string practice_history_path() {
  const std::string& path = settings.settings_path;
  const std::size_t slash = path.rfind('/');
  if (path.empty() || path.front() != '/' || slash == std::string::npos) return {};
  return path.substr(0, slash + 1) + std::string(practice_history_name);
}

void history_load() {
  if (trainer.history_loaded) return;
  // Set before reading, so a failed load is not tried again.
  trainer.history_loaded = true;
  const std::string path = practice_history_path();
  if (path.empty()) return;
  platform::Machine& m = platform::machine();
  if (const auto text = m.file_read(path, history_bytes_max)) {
    trainer.history = history_read(*text, trainer.history_skipped);
    return;
  }
  // Missing, or there and not readable as a whole: only a missing file
  // may be made anew.
  std::array<std::uint8_t, 1> probe{};
  trainer.history_unread = m.file_read_existing(path, probe).has_value();
}

bool history_add(const PracticeRecord& record) {
  // Must come before the push: a later load would replace the list and lose the new record.
  history_load();
  trainer.history.push_back(record);
  if (trainer.history.size() > practice_history_most) {
    trainer.history.erase(trainer.history.begin());
  }
  const std::string path = practice_history_path();
  // The record stays in memory even when nothing is written.
  if (path.empty() || trainer.history_unread) return false;
  const std::string text = history_text(trainer.history);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // Set anew at each write, so a later success clears an earlier failure.
  trainer.history_save_failed =
      !platform::machine().file_replace(path, std::span(bytes, text.size()));
  return !trainer.history_save_failed;
}

std::string history_problem() {
  if (trainer.history_unread) {
    return std::string(practice_history_name) +
           " cannot be read: practices are not kept; move it away";
  }
  if (trainer.history_save_failed) {
    return std::string(practice_history_name) +
           " cannot be written: practices last until the program ends";
  }
  return {};
}

}  // namespace beeplo
