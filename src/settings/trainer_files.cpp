#include "settings/trainer_files.h"

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine.h"
#include "settings/settings.h"

namespace beeplo {

TrainerFilesState trainer_files;

namespace {

// A settings file of more is not ours.
constexpr std::size_t trainer_file_bytes_max = 1u << 20;

constexpr std::array<int, 16> send_speed_labels_wpm = {6,  8,  10, 12, 14, 16, 18, 20,
                                                       22, 24, 26, 28, 30, 35, 40, 45};

}  // namespace

std::string path_fit(const std::string& path, std::size_t room) {
  if (path.size() <= room) return path;
  if (room <= 3) return path.substr(path.size() - room);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash);
  // The name alone does not fit: its end, as much as there is room for.
  if (name.size() + 3 >= room) return "..." + path.substr(path.size() - (room - 3));
  return path.substr(0, room - 3 - name.size()) + "..." + name;
}

std::string trainer_file_path() {
  const std::string& path = settings.settings_path;
  const std::size_t slash = path.rfind('/');
  if (path.empty() || path.front() != '/' || slash == std::string::npos) return {};
  return path.substr(0, slash + 1) + std::string(trainer_file_name);
}

int send_speed_wpm() {
  const int item = settings.send_speed_item;
  if (item < 1 || item > static_cast<int>(send_speed_labels_wpm.size())) return 20;
  return send_speed_labels_wpm[static_cast<std::size_t>(item - 1)];
}

void trainer_file_load() {
  if (trainer_files.loaded) return;
  trainer_files.loaded = true;
  const std::string path = trainer_file_path();
  std::string text;
  if (!path.empty()) {
    if (auto bytes = platform::machine().file_read(path, trainer_file_bytes_max)) {
      text = std::move(*bytes);
    }
  }
  trainer_files.damaged = !trainer_files.file.parse(text);
}

bool trainer_file_save() {
  const std::string path = trainer_file_path();
  const std::string text = trainer_files.file.text();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const bool saved =
      !path.empty() && platform::machine().file_replace(path, std::span(bytes, text.size()));
  trainer_files.save_failed = !saved;
  if (saved) trainer_files.damaged = false;
  return saved;
}

void trainer_callbook_load() {
  if (trainer_files.callbook) return;
  platform::Machine& m = platform::machine();
  callbook::SourcePaths paths;
  if (!m.data_files().calls.empty()) paths.calls = m.data_files().calls;
  if (!m.data_files().countries.empty()) paths.countries = m.data_files().countries;
  trainer_files.callbook =
      callbook::callbook_load(paths, [&m](const std::string& file, std::size_t bytes_max) {
        return m.file_read(file, bytes_max);
      });
}

std::string callbook_calls_line() {
  const callbook::Callbook& book = *trainer_files.callbook;
  const callbook::SourceReport& source = book.call_source();
  if (!book.calls_generated()) {
    const std::string count = std::to_string(source.entries) + " calls from ";
    return "Calls      " + count + path_fit(source.path, 50 - count.size() + 11);
  }
  const std::string why =
      source.state == callbook::SourceState::empty ? " holds no calls" : " cannot be read";
  return "Calls      made up by the generator: " + path_fit(source.path, 34 - why.size() + 1) + why;
}

std::string callbook_countries_line() {
  const callbook::Callbook& book = *trainer_files.callbook;
  const callbook::SourceReport& source = book.country_source();
  if (!book.countries_built_in()) {
    const std::string count = std::to_string(source.entries) + " countries from ";
    return "Countries  " + count + path_fit(source.path, 61 - count.size());
  }
  return "Countries  the built-in table: " + path_fit(source.path, 25) +
         (source.state == callbook::SourceState::empty ? " holds none" : " cannot be read");
}

}  // namespace beeplo
