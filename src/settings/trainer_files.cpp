/*
 * The trainers' file is read once into shared state, and what was read is kept as the base for
 * later saves. A save first sets a damaged file aside, then merges in what another copy wrote
 * since; after a success the written state becomes the new base. The callbook is likewise kept
 * once loaded, and the two functions that describe it need it loaded before they are called.
 */
#include "settings/trainer_files.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/machine.h"
#include "settings/settings.h"

namespace beeplo {

TrainerFilesState trainer_files;

namespace {

// A settings file of more is not ours (it counts as damaged).
constexpr std::size_t trainer_file_bytes_max = 1u << 20;
// A damaged file of up to this much is kept as TRAINERS.INI.bak.
constexpr std::size_t damaged_copy_bytes_max = 64u << 20;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keeps a damaged file beside as TRAINERS.INI.bak before it is replaced;
// false when it is there but cannot be kept.
bool damaged_keep_aside(const std::string& path) {
  platform::Machine& m = platform::machine();
  // A file that is too large or fails to read gives nothing here; the probe below tells that from
  // a file that is gone.
  if (const auto old = m.file_read(path, damaged_copy_bytes_max)) {
    return m.file_replace(path + ".bak", bytes_of(*old));
  }
  std::array<std::uint8_t, 1> probe{};
  return !m.file_read_existing(path, probe).has_value();  // gone meanwhile: nothing to keep
}

// Indexed by send_speed_item less one: the default item 11 gives 26.
constexpr std::array<int, 16> send_speed_labels_wpm = {6,  8,  10, 12, 14, 16, 18, 20,
                                                       22, 24, 26, 28, 30, 35, 40, 45};

}  // namespace

// The result is never longer than room. With room 20, /home/me/radio/calls.txt becomes
// /home/m.../calls.txt: 7 + 3 + 10 characters, with the file name whole.
std::string path_fit(const std::string& path, std::size_t room) {
  if (path.size() <= room) return path;
  if (room <= 3) return path.substr(path.size() - room);
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash);
  // The name alone does not fit: its end, as much as there is room for.
  if (name.size() + 3 >= room) return "..." + path.substr(path.size() - (room - 3));
  return path.substr(0, room - 3 - name.size()) + "..." + name;
}

// Empty while settings_path is not absolute, as with the initial "a:"; loading then reads nothing
// and saving fails.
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
  // Set before the read, so a failed one is not tried again.
  trainer_files.loaded = true;
  const std::string path = trainer_file_path();
  std::string text;
  bool unreadable = false;
  if (!path.empty()) {
    platform::Machine& m = platform::machine();
    if (auto bytes = m.file_read(path, trainer_file_bytes_max)) {
      text = std::move(*bytes);
    } else {
      // There but not read: too large, or a read error.
      std::array<std::uint8_t, 1> probe{};
      // text is still empty and would parse as no file at all, so this flag has to mark the
      // damage.
      unreadable = m.file_read_existing(path, probe).has_value();
    }
  }
  trainer_files.damaged = !trainer_files.file.parse(text) || unreadable;
  trainer_files.base = trainer_files.file;
  trainer_files.base_text = text;
}

bool trainer_file_save() {
  const std::string path = trainer_file_path();
  bool saved = !path.empty();
  // kept_aside stops a retry after a failed write from making the copy again. If the copy fails,
  // the damaged file is not overwritten.
  if (saved && trainer_files.damaged && !trainer_files.kept_aside) {
    saved = trainer_files.kept_aside = damaged_keep_aside(path);
  }
  trainer_files.merged = false;
  std::string written;
  if (saved) {
    saved = platform::machine().file_update_shared(
        path, trainer_file_bytes_max,
        [&written](const std::optional<std::string>& now) -> std::optional<std::string> {
          // After a damaged load there is no real base to compare with, so nothing is merged and
          // this copy's text goes in.
          TrainerFile theirs;
          // Another copy wrote it since this one saw it: its changes stay.
          if (!trainer_files.damaged && now && *now != trainer_files.base_text &&
              theirs.parse(*now)) {
            trainer_files.file =
                TrainerFile::merged(trainer_files.base, trainer_files.file, theirs);
            trainer_files.merged = true;
            trainer_files.merged_ever = true;
          }
          written = trainer_files.file.text();
          return written;
        });
  }
  trainer_files.save_failed = !saved;
  // The base moves on after a success alone; after a failure the next save still compares with the
  // text last read or written.
  if (saved) {
    trainer_files.damaged = false;
    trainer_files.base = trainer_files.file;
    trainer_files.base_text = written;
  }
  return saved;
}

// A failed save outranks a merge. Later saves do not reset merged_ever, so that notice stays.
std::string trainer_file_notice() {
  if (trainer_files.save_failed) {
    return "TRAINERS.INI cannot be written: changes last until the program ends";
  }
  if (trainer_files.merged_ever) {
    return "TRAINERS.INI: another copy's changes were kept with this one's";
  }
  return "";
}

void trainer_callbook_load() {
  if (trainer_files.callbook) return;
  platform::Machine& m = platform::machine();
  callbook::SourcePaths paths;
  // An empty name leaves the path that SourcePaths starts with.
  if (!m.data_files().calls.empty()) paths.calls = m.data_files().calls;
  if (!m.data_files().countries.empty()) paths.countries = m.data_files().countries;
  trainer_files.callbook = callbook::callbook_load(
      paths,
      [&m](const std::string& file, std::size_t bytes_max) { return m.file_read(file, bytes_max); },
      [&m](const std::string& file) { return m.file_size(file); });
}

namespace {

// Why a list is not used.
std::string source_why(const callbook::SourceReport& source, const char* empty) {
  // Each reason starts with a blank, since it is put straight after the path.
  switch (source.state) {
    case callbook::SourceState::empty:
      return empty;
    case callbook::SourceState::too_large:
      return " is too large";
    default:
      return " cannot be read";
  }
}

}  // namespace

std::string callbook_calls_line() {
  const callbook::Callbook& book = *trainer_files.callbook;
  const callbook::SourceReport& source = book.call_source();
  if (!book.calls_generated()) {
    const std::string count =
        std::to_string(source.entries) + (source.entries == 1 ? " call from " : " calls from ");
    // A label of 11 characters and 61 for the rest make 72: "1234 calls from " takes 16 and leaves
    // the path 45.
    return "Calls      " + count + path_fit(source.path, 50 - count.size() + 11);
  }
  const std::string why = source_why(source, " holds no calls");
  // The label is 37 wide here, so a reason of 15 characters leaves the path 20, again 72 in all.
  return "Calls      made up by the generator: " + path_fit(source.path, 34 - why.size() + 1) + why;
}

std::string callbook_countries_line() {
  const callbook::Callbook& book = *trainer_files.callbook;
  const callbook::SourceReport& source = book.country_source();
  if (!book.countries_built_in()) {
    const std::string count = std::to_string(source.entries) +
                              (source.entries == 1 ? " country from " : " countries from ");
    return "Countries  " + count + path_fit(source.path, 61 - count.size());
  }
  // With the longest reason this comes to 31 + 25 + 15 = 71 characters.
  return "Countries  the built-in table: " + path_fit(source.path, 25) +
         source_why(source, " holds none");
}

}  // namespace beeplo
