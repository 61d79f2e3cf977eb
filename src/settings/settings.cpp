/*
 * One global record is converted to and from a fixed byte image and checked against a table of
 * ranges. The path has to be built before loading or saving, since both use it. Loading and range
 * tests report problems by raising settings_faults, and neither corrects a value. Loading takes
 * the file's values as they are, so validation belongs after it.
 */
#include "settings/settings.h"

#include <algorithm>

#include "platform/machine.h"

namespace beeplo {

SettingsState settings;

namespace {

using Image = std::array<std::uint8_t, settings_file_size>;

// The fields in file order, as member pointers, so that the image and the
// record are converted by one walk.
constexpr std::array<std::uint16_t SettingsRecord::*, 13> word_fields = {
    &SettingsRecord::loop_speed,
    &SettingsRecord::send_speed_item,
    &SettingsRecord::receive_speed_item,
    &SettingsRecord::receive_unit,
    &SettingsRecord::receive_idle_limit,
    &SettingsRecord::aux_word_1,
    &SettingsRecord::aux_word_2,
    &SettingsRecord::aux_word_3,
    &SettingsRecord::aux_word_4,
    &SettingsRecord::aux_word_5,
    &SettingsRecord::telegraph_speed_item,
    &SettingsRecord::aux_word_6,
    &SettingsRecord::aux_word_7};
// The order here is the file's order: moving an entry changes the meaning of files already
// written. 13 words and 13 bytes make 26 + 13 = 39, the image size, which the walks do not check,
// so a new field needs settings_file_size raised too.
constexpr std::array<std::uint8_t SettingsRecord::*, 13> byte_fields = {
    &SettingsRecord::aux_byte_1,       &SettingsRecord::aux_byte_2,
    &SettingsRecord::aux_byte_3,       &SettingsRecord::aux_byte_4,
    &SettingsRecord::aux_byte_5,       &SettingsRecord::aux_byte_6,
    &SettingsRecord::aux_byte_7,       &SettingsRecord::aux_byte_8,
    &SettingsRecord::aux_byte_9,       &SettingsRecord::receive_fixed_unit,
    &SettingsRecord::send_unit_factor, &SettingsRecord::telegraph_factor,
    &SettingsRecord::com_port};

// Exactly one of the two pointers is set; the null one tells settings_validate whether to read a
// word or a byte. Both bounds are themselves allowed values.
struct RangeTest {
  std::uint16_t SettingsRecord::*word;
  std::uint8_t SettingsRecord::*byte;
  unsigned low;
  unsigned high;
};

// The tests of settings_validate, in the order they are made.
constexpr std::array<RangeTest, 12> range_tests = {{
    {nullptr, &SettingsRecord::com_port, 1, 2},
    {&SettingsRecord::loop_speed, nullptr, 40, 30000},
    {&SettingsRecord::receive_unit, nullptr, 4, 150},
    {&SettingsRecord::send_speed_item, nullptr, 1, 16},
    {&SettingsRecord::receive_speed_item, nullptr, 1, 10},
    {&SettingsRecord::aux_word_1, nullptr, 1, 7},
    {&SettingsRecord::aux_word_2, nullptr, 1, 7},
    {&SettingsRecord::aux_word_4, nullptr, 1, 4},
    {&SettingsRecord::aux_word_5, nullptr, 1, 4},
    {&SettingsRecord::aux_word_3, nullptr, 1, 3},
    {&SettingsRecord::telegraph_speed_item, nullptr, 1, 6},
    {&SettingsRecord::aux_word_6, nullptr, 1, 3},
}};

}  // namespace

// Words go low byte first: a loop_speed of 380 (0x017C) is stored as 7C 01.
Image settings_image(const SettingsRecord& record) {
  Image image{};
  std::size_t at = 0;
  for (const auto field : word_fields) {
    image[at++] = static_cast<std::uint8_t>(record.*field & 0xFF);
    image[at++] = static_cast<std::uint8_t>(record.*field >> 8);
  }
  for (const auto field : byte_fields) image[at++] = record.*field;
  return image;
}

SettingsRecord settings_from_image(const Image& image) {
  SettingsRecord record{};
  std::size_t at = 0;
  for (const auto field : word_fields) {
    record.*field = static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
    at += 2;
  }
  for (const auto field : byte_fields) record.*field = image[at++];
  return record;
}

bool settings_path_build() {
  const std::optional<std::string> directory = platform::machine().current_directory();
  if (!directory || directory->empty()) return false;
  settings.settings_path = *directory;
  // A root directory already ends in '/', so none is added to it.
  if (settings.settings_path.back() != '/') settings.settings_path += '/';
  settings.settings_path += settings_file_name;
  return true;
}

void settings_load() {
  // Bytes past the end of a short file read as 0xFF, as at the end of a
  // stream: a word beyond the end is 0xFFFF.
  Image image;
  image.fill(0xFF);
  const auto read = platform::machine().file_read_existing(settings.settings_path, image);
  if (!read) {
    // The record keeps the values it had before the call.
    ++settings.settings_faults;
    return;
  }
  // The tail is filled again, whatever the read left there. com_port is the last byte, so a short
  // file gives it 255, which the range tests then count.
  if (read->bytes_read < image.size()) {
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(read->bytes_read), image.end(), 0xFF);
  }
  settings = settings_from_image(image);
  if (read->read_error) ++settings.settings_faults;
}

// Values out of range are counted but stay in the record. The initial aux_word_5 of 6 lies outside
// 1 to 4, so a record neither loaded nor set to defaults also counts a fault.
void settings_validate() {
  for (const RangeTest& test : range_tests) {
    const unsigned value = test.word ? settings.*test.word : settings.*test.byte;
    if (value < test.low || value > test.high) ++settings.settings_faults;
  }
}

void settings_defaults() { settings = settings_default_values; }

int settings_save() {
  // Until the path is built it names no file ("a:"): nothing is written.
  if (settings.settings_path.empty() || settings.settings_path.front() != '/') return -1;
  const Image image = settings_image(settings);
  return platform::machine().file_replace(settings.settings_path, image) ? 0 : -1;
}

}  // namespace beeplo
