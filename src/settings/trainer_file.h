// The interactive trainers' settings file: plain text, key = value lines in
// sections.
//
//   # comment
//   version = 1
//
//   [contest]
//   call = DL1ABC
//
// The version line comes before the first section. Each trainer keeps its
// keys in sections of its own, and every key the program does not know is
// kept as it stands, so a file written by a later version or by another
// trainer loses nothing when it is written again. Comments are not kept.
// Reading and writing the file itself (atomically) is the caller's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace beeplo {

// The file's name, in the folder of BEEPLO.INI.
inline constexpr std::string_view trainer_file_name = "TRAINERS.INI";

class TrainerFile {
 public:
  static constexpr int current_version = 1;

  struct Entry {
    std::string key;
    std::string value;
    bool operator==(const Entry&) const = default;
  };
  struct Section {
    std::string name;  // "" for the lines before the first section
    std::vector<Entry> entries;
    bool operator==(const Section&) const = default;
  };

  // Reads the file's text. False when it is damaged: a line that is not a
  // comment ('#' or ';'), a section "[name]" or "key = value"; a control
  // character; a key twice in one section or a section twice; no valid
  // version line ("version = N", N from 1) before the first section. A
  // damaged file leaves this one empty. An empty text is no file: empty,
  // and not damaged.
  bool parse(std::string_view text);

  // The text to write: a comment line, the version line, then every
  // section. The version is the file's own when it is later than ours.
  std::string text() const;

  // The value of a key; nullptr when there is none.
  const std::string* find(std::string_view section, std::string_view key) const;
  void set(std::string_view section, std::string_view key, std::string value);
  // Removes a section with all its keys.
  void erase(std::string_view section);
  const Section* section(std::string_view name) const;
  const std::vector<Section>& sections() const { return sections_; }

  // The file as another copy of the program wrote it (`theirs`), with this
  // copy's changes since it read `base` put in (`ours`): the keys it set or
  // changed win, the sections it removed go, the rest stays as the other
  // copy left it. A list (a section whose keys are 1, 2, ...) that both
  // changed takes the entries of both, once each.
  static TrainerFile merged(const TrainerFile& base, const TrainerFile& ours,
                            const TrainerFile& theirs);
  int version() const { return version_; }

  bool operator==(const TrainerFile&) const = default;

  // Names of sections and keys: letters, digits and . _ -
  static bool valid_name(std::string_view name);

 private:
  Section& section_for(std::string_view name);

  std::vector<Section> sections_;
  int version_ = current_version;
};

}  // namespace beeplo
