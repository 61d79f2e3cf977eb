// BEEPLO.INI of any bytes, read from a real file as at start.
#include <algorithm>
#include <array>
#include <cstddef>

#include "checks.h"
#include "fuzz_files.h"
#include "platform/sim/sim_machine.h"
#include "settings/settings.h"
#include "shell/program_state.h"

namespace beeplo::fuzz {

namespace {

// The file's bytes as the record takes them: the first 39, 0xFF past the end.
std::array<std::uint8_t, settings_file_size> image_of(Bytes data) {
  std::array<std::uint8_t, settings_file_size> image;
  // Filled before the copy, so the bytes a short file lacks keep 0xFF. A longer file is cut to the
  // size of the record.
  image.fill(0xFF);
  std::copy_n(data.begin(), std::min(data.size(), image.size()), image.begin());
  return image;
}

unsigned word_at(const std::array<std::uint8_t, settings_file_size>& image, std::size_t offset) {
  // Low byte first: 2C 01 is 300.
  return image[offset] | static_cast<unsigned>(image[offset + 1]) << 8;
}

// The fields the start-up range-tests, by their offsets in the file, and
// their ranges.
struct Range {
  std::size_t offset;
  // True for a two-byte field, false for a single byte; both limits below belong to the range.
  bool word;
  unsigned low, high;
};
// A second statement of the limits settings_validate applies, so a change there must be made here
// too. Missing bytes read as 255 or 65535, above every upper limit.
constexpr std::array<Range, 12> ranges = {{{38, false, 1, 2},
                                           {0, true, 40, 30000},
                                           {6, true, 4, 150},
                                           {2, true, 1, 16},
                                           {4, true, 1, 10},
                                           {10, true, 1, 7},
                                           {12, true, 1, 7},
                                           {16, true, 1, 4},
                                           {18, true, 1, 4},
                                           {14, true, 1, 3},
                                           {20, true, 1, 6},
                                           {22, true, 1, 3}}};

}  // namespace

void settings_reader_check(Bytes data) {
  program_state_reset();
  platform::SimMachine sim;
  // The order matters: the folder is set before the path is built from it, and the file is written
  // before it is loaded.
  sim.current_directory_set(fuzz_folder());
  const std::string path = fuzz_folder() + "/" + settings_file_name;
  bytes_write(path, data);

  settings.settings_faults = 0;
  check(settings_path_build(), "the settings path is built");
  check(settings.settings_path == path, "the settings path names the file in the folder");
  settings_load();
  // Tested before settings_validate, so that the faults counted further down come from the range
  // tests alone.
  check(settings.settings_faults == 0, "a file that opens and reads adds no fault when read");
  settings_validate();

  const auto image = image_of(data);
  // Compared after validation, so a value out of range must be counted but left as it was read.
  check(settings_image(settings) == image, "the record holds the file's first 39 bytes");
  unsigned out_of_range = 0;
  for (const Range& r : ranges) {
    const unsigned value = r.word ? word_at(image, r.offset) : image[r.offset];
    if (value < r.low || value > r.high) ++out_of_range;
  }
  check(settings.settings_faults == out_of_range, "one fault for each field out of its range");
  if (data.size() < settings_file_size) {
    // The last byte, at offset 38, is missing from every short file and reads as 255, above its
    // limit of 2.
    check(settings.settings_faults != 0, "a short file is always a fault (COM port 255)");
  }

  if (settings.settings_faults == 0) {
    check(settings_save() == 0, "a record read without faults is saved");
    const std::vector<std::uint8_t> written = bytes_read(path);
    // This must come before the comparison below, which takes its length from the written bytes
    // alone and would run past the image if there were more.
    check(written.size() == settings_file_size, "the file written has 39 bytes");
    // Compared with the image, not the input: a file of 50 bytes comes back as its first 39.
    check(std::equal(written.begin(), written.end(), image.begin()),
          "the file written back is the one read");
  }
}

}  // namespace beeplo::fuzz
