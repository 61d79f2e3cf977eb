// The settings record and the settings file "BEEPLO.INI".
//
// All persistent state is one global record of 26 fields, kept on disk as a
// 39-byte image: 13 little-endian 16-bit words, then 13 bytes, no header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace beeplo {

struct SettingsRecord {
  // Words, in file order (offsets 0 to 24).
  std::uint16_t loop_speed;
  std::uint16_t send_speed_item;
  std::uint16_t receive_speed_item;
  std::uint16_t receive_unit;
  std::uint16_t receive_idle_limit;
  std::uint16_t aux_word_1;
  std::uint16_t aux_word_2;
  std::uint16_t aux_word_3;
  std::uint16_t aux_word_4;
  std::uint16_t aux_word_5;
  std::uint16_t telegraph_speed_item;
  std::uint16_t aux_word_6;
  std::uint16_t aux_word_7;
  // Bytes, in file order (offsets 26 to 38).
  std::uint8_t aux_byte_1;
  std::uint8_t aux_byte_2;
  std::uint8_t aux_byte_3;
  std::uint8_t aux_byte_4;
  std::uint8_t aux_byte_5;
  std::uint8_t aux_byte_6;
  std::uint8_t aux_byte_7;
  std::uint8_t aux_byte_8;
  std::uint8_t aux_byte_9;
  std::uint8_t receive_fixed_unit;
  std::uint8_t send_unit_factor;
  std::uint8_t telegraph_factor;
  std::uint8_t com_port;

  bool operator==(const SettingsRecord&) const = default;
};

inline constexpr std::size_t settings_file_size = 39;
inline constexpr const char* settings_file_name = "BEEPLO.INI";

// Every field's default.
inline constexpr SettingsRecord settings_default_values = {
    .loop_speed = 380,
    .send_speed_item = 11,
    .receive_speed_item = 1,
    .receive_unit = 17,
    .receive_idle_limit = 225,
    .aux_word_1 = 5,
    .aux_word_2 = 5,
    .aux_word_3 = 1,
    .aux_word_4 = 1,
    .aux_word_5 = 1,
    .telegraph_speed_item = 5,
    .aux_word_6 = 1,
    .aux_word_7 = 15,
    .aux_byte_1 = 0,
    .aux_byte_2 = 0,
    .aux_byte_3 = 0,
    .aux_byte_4 = 1,
    .aux_byte_5 = 0,
    .aux_byte_6 = 40,
    .aux_byte_7 = 28,
    .aux_byte_8 = 40,
    .aux_byte_9 = 28,
    .receive_fixed_unit = 0,
    .send_unit_factor = 41,
    .telegraph_factor = 3,
    .com_port = 1,
};
// What the record holds before the file is read: the defaults, except
// aux_word_2 and aux_word_5 (6) and aux_byte_4 (0).
inline constexpr SettingsRecord settings_initial_values = [] {
  SettingsRecord record = settings_default_values;
  record.aux_word_2 = 6;
  record.aux_word_5 = 6;
  record.aux_byte_4 = 0;
  return record;
}();

// The settings' state: the record's 26 fields, and beside them the faults
// found at start and the settings file's full name.
struct SettingsState : SettingsRecord {
  // Problems found at start; only zero against non-zero matters.
  std::uint8_t settings_faults = 0;
  // The settings file's full name; "a:" until it is built.
  std::string settings_path = "a:";

  SettingsState() : SettingsRecord(settings_initial_values) {}
  // Sets the record's fields; settings_faults and settings_path stay.
  SettingsState& operator=(const SettingsRecord& record) {
    static_cast<SettingsRecord&>(*this) = record;
    return *this;
  }
  void reset() { *this = SettingsState(); }
};

// The settings record is global: every part of the program reads the
// fields it needs from here.
extern SettingsState settings;

// Builds settings.settings_path: the current directory and the file name; false
// (the path left alone) when the current directory cannot be
// determined.
bool settings_path_build();
// Reads the file into the record; adds to settings.settings_faults.
void settings_load();
// Range-tests the record; adds one to settings.settings_faults per field
// out of range.
void settings_validate();
// Puts every field's default into the record.
void settings_defaults();
// Writes the record to the file: 0 when written, -1 when not.
int settings_save();

// The record as its 39-byte file image, and back.
std::array<std::uint8_t, settings_file_size> settings_image(const SettingsRecord& record);
SettingsRecord settings_from_image(const std::array<std::uint8_t, settings_file_size>& image);

}  // namespace beeplo
