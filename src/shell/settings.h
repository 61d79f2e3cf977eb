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
    380, 11, 1, 17, 225, 5, 5, 1, 1, 1, 5, 1, 15, 0, 0, 0, 1, 0, 40, 28, 40, 28, 0, 41, 3, 1};
// What the record holds before the file is read: the defaults, except
// aux_word_2 and aux_word_5 (6) and aux_byte_4 (0).
inline constexpr SettingsRecord settings_initial_values = {
    380, 11, 1, 17, 225, 5, 6, 1, 1, 6, 5, 1, 15, 0, 0, 0, 0, 0, 40, 28, 40, 28, 0, 41, 3, 1};

extern SettingsRecord settings;
// Problems found at start; only zero against non-zero matters.
extern std::uint8_t settings_faults;
// The settings file's full name; "a:" until it is built.
extern std::string settings_path;

// Builds settings_path: the current directory and the file name; false
// (settings_path left alone) when the current directory cannot be
// determined.
bool settings_path_build();
// Reads the file into the record; adds to settings_faults.
void settings_load();
// Range-tests the record; adds one to settings_faults per field out of range.
void settings_validate();
// Puts every field's default into the record.
void settings_defaults();
// Writes the record to the file: 0 when written, -1 when not.
int settings_save();

// The record as its 39-byte file image, and back.
std::array<std::uint8_t, settings_file_size> settings_image(const SettingsRecord& record);
SettingsRecord settings_from_image(const std::array<std::uint8_t, settings_file_size>& image);

}  // namespace beeplo
