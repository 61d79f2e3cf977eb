/*
 * Text is turned into an ordered list of sections with their entries, and back into text in the
 * same order. Parsing is all or nothing: it works on local lists and hands them over at the end.
 * merged compares three such files, a common starting point and two later ones. set takes names
 * and values as given, so callers must pass ones that parse accepts.
 */
#include "settings/trainer_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/text.h"

namespace beeplo {

namespace {

using text::trimmed;

// Bytes from 0x80 up pass, so values may hold text beyond ASCII. The cast matters: as a signed
// char they would be negative and count as below 0x20.
bool has_control(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// Six digits at most keep the number well inside an int. version is written on success alone, so a
// refused value leaves it as it was.
bool parse_version(std::string_view value, int& version) {
  if (value.empty() || value.size() > 6) return false;
  int number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < 1) return false;
  version = number;
  return true;
}

}  // namespace

bool TrainerFile::valid_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool TrainerFile::parse(std::string_view text) {
  sections_.clear();
  version_ = current_version;
  if (trimmed(text).empty()) return true;

  std::vector<std::string_view> lines;
  // The test is <= so that an empty last line still gets its turn; at the end of the text start
  // becomes size + 1, which ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }

  std::vector<Section> sections;
  sections.push_back({"", {}});
  // Zero means no version line yet, since parse_version refuses 0. A section header is refused
  // while it is zero, and a second version line once it is not.
  int version = 0;
  for (std::string_view line : lines) {
    if (has_control(line)) return false;
    line = trimmed(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']' || version == 0) return false;
      const std::string_view name = trimmed(line.substr(1, line.size() - 2));
      const bool twice = std::any_of(sections.begin(), sections.end(),
                                     [&](const Section& section) { return section.name == name; });
      if (!valid_name(name) || twice) return false;
      sections.push_back({std::string(name), {}});
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    Section& section = sections.back();
    const bool twice = std::any_of(section.entries.begin(), section.entries.end(),
                                   [&](const Entry& entry) { return entry.key == key; });
    if (!valid_name(key) || twice) return false;
    // The version is not stored as an entry; text() writes it from version_. In a named section
    // the same key is an ordinary one.
    if (section.name.empty() && key == "version") {
      if (version != 0 || !parse_version(value, version)) return false;
      continue;
    }
    section.entries.push_back({std::string(key), std::string(value)});
  }
  if (version == 0) return false;
  // The lines before the first section are kept only when they hold keys,
  // so that a file reads as the same whether it was read or built.
  if (sections.front().entries.empty()) sections.erase(sections.begin());
  version_ = version;
  sections_ = std::move(sections);
  return true;
}

std::string TrainerFile::text() const {
  std::string text = "# BEEPLO: settings and best scores of the interactive trainers\n";
  text += "version = " + std::to_string(std::max(version_, current_version)) + "\n";
  for (const Section& section : sections_) {
    if (section.name.empty()) {
      for (const Entry& entry : section.entries) text += entry.key + " = " + entry.value + "\n";
      continue;
    }
    text += "\n[" + section.name + "]\n";
    for (const Entry& entry : section.entries) text += entry.key + " = " + entry.value + "\n";
  }
  return text;
}

const TrainerFile::Section* TrainerFile::section(std::string_view name) const {
  for (const Section& section : sections_) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

const std::string* TrainerFile::find(std::string_view section_name, std::string_view key) const {
  const Section* found = section(section_name);
  if (found == nullptr) return nullptr;
  for (const Entry& entry : found->entries) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

// Finds the section or adds it. The reference points into sections_, so use it before a section is
// added or removed.
TrainerFile::Section& TrainerFile::section_for(std::string_view name) {
  for (Section& section : sections_) {
    if (section.name == name) return section;
  }
  // The keys before the first section are written first.
  if (name.empty()) return *sections_.insert(sections_.begin(), Section{"", {}});
  sections_.push_back({std::string(name), {}});
  return sections_.back();
}

void TrainerFile::set(std::string_view section_name, std::string_view key, std::string value) {
  Section& section = section_for(section_name);
  for (Entry& entry : section.entries) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  section.entries.push_back({std::string(key), std::move(value)});
}

namespace {

// The keys must be 1, 2, 3 and so on in that order, without a gap; an empty section is no list.
bool is_list(const TrainerFile::Section& section) {
  for (std::size_t i = 0; i < section.entries.size(); ++i) {
    if (section.entries[i].key != std::to_string(i + 1)) return false;
  }
  return !section.entries.empty();
}

}  // namespace

// Starts from theirs and replays the difference between base and ours. If base has call = A, ours
// call = B, and theirs call = A with speed = 20 beside it, the result has call = B and speed = 20.
TrainerFile TrainerFile::merged(const TrainerFile& base, const TrainerFile& ours,
                                const TrainerFile& theirs) {
  TrainerFile result = theirs;
  result.version_ = std::max(ours.version_, theirs.version_);
  for (const Section& before : base.sections_) {
    if (ours.section(before.name) == nullptr) result.erase(before.name);
  }
  for (const Section& mine : ours.sections_) {
    const Section* before = base.section(mine.name);
    if (before != nullptr && *before == mine) continue;  // not changed here
    const Section* other = theirs.section(mine.name);
    // A section the other copy added since base counts as changed.
    const bool other_changed =
        other != nullptr && (before == nullptr ? true : !(*other == *before));
    if (other_changed && is_list(mine) && is_list(*other)) {
      // The other copy's values come first, then ours that are not yet among them: base A, theirs
      // A C and ours A B give 1 = A, 2 = C, 3 = B.
      std::vector<std::string> values;
      for (const Section* list : {other, &mine}) {
        for (const Entry& entry : list->entries) {
          if (std::find(values.begin(), values.end(), entry.value) == values.end()) {
            values.push_back(entry.value);
          }
        }
      }
      // The old section goes first, so that none of its keys is left over; set then makes it anew.
      result.erase(mine.name);
      for (std::size_t i = 0; i < values.size(); ++i) {
        result.set(mine.name, std::to_string(i + 1), values[i]);
      }
      continue;
    }
    if (other == nullptr) {  // removed there, changed here: this copy's section
      // Entries that match base are copied too, as the result has no section holding them.
      for (const Entry& entry : mine.entries) result.set(mine.name, entry.key, entry.value);
      continue;
    }
    for (const Entry& entry : mine.entries) {
      const std::string* was = before != nullptr ? base.find(mine.name, entry.key) : nullptr;
      // Not changed here, so the other copy's state of this key stands.
      if (was != nullptr && *was == entry.value) continue;
      result.set(mine.name, entry.key, entry.value);
    }
  }
  return result;
}

void TrainerFile::erase(std::string_view name) {
  sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                 [&](const Section& section) { return section.name == name; }),
                  sections_.end());
}

}  // namespace beeplo
