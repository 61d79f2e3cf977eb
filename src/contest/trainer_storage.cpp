#include "contest/trainer_storage.h"

#include <array>
#include <span>

#include "contest/contest_trainer_state.h"
#include "platform/machine.h"
#include "settings/settings.h"

namespace beeplo {

namespace {

// A settings file of more is not ours.
constexpr std::size_t trainer_file_bytes_max = 1u << 20;

constexpr std::array<int, 16> send_speed_labels_wpm = {6,  8,  10, 12, 14, 16, 18, 20,
                                                       22, 24, 26, 28, 30, 35, 40, 45};

}  // namespace

std::string trainer_file_path() {
  const std::string& path = settings.settings_path;
  const std::size_t slash = path.rfind('/');
  if (path.empty() || path.front() != '/' || slash == std::string::npos) return {};
  return path.substr(0, slash + 1) + std::string(contest::trainer_file_name);
}

int send_speed_wpm() {
  const int item = settings.send_speed_item;
  if (item < 1 || item > static_cast<int>(send_speed_labels_wpm.size())) return 20;
  return send_speed_labels_wpm[static_cast<std::size_t>(item - 1)];
}

void contest_settings_load() {
  if (contest_trainer.settings_loaded) return;
  contest_trainer.settings_loaded = true;
  const std::string path = trainer_file_path();
  std::string text;
  if (!path.empty()) {
    if (auto bytes = platform::machine().file_read(path, trainer_file_bytes_max)) {
      text = std::move(*bytes);
    }
  }
  contest_trainer.settings = contest::read_trainer_settings(text, send_speed_wpm());
}

bool contest_settings_save() {
  const std::string path = trainer_file_path();
  const std::string text = contest::trainer_settings_text(contest_trainer.settings);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const bool saved =
      !path.empty() && platform::machine().file_replace(path, std::span(bytes, text.size()));
  contest_trainer.save_failed = !saved;
  if (saved) contest_trainer.settings.damaged = false;
  return saved;
}

void contest_callbook_load() {
  if (contest_trainer.callbook) return;
  platform::Machine& m = platform::machine();
  callbook::SourcePaths paths;
  if (!m.data_files().calls.empty()) paths.calls = m.data_files().calls;
  if (!m.data_files().countries.empty()) paths.countries = m.data_files().countries;
  contest_trainer.callbook =
      callbook::callbook_load(paths, [&m](const std::string& file, std::size_t bytes_max) {
        return m.file_read(file, bytes_max);
      });
}

std::uint64_t contest_run_seed() {
  const auto seconds = static_cast<std::uint64_t>(platform::machine().calendar_seconds());
  return seconds * 1'000'003u + ++contest_trainer.runs;
}

}  // namespace beeplo
