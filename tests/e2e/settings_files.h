// Settings files for the end-to-end tests, written out byte by byte here
// rather than by the program's own code, so that the file format is checked
// independently.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace beeplo::e2e {

using Bytes = std::vector<std::uint8_t>;

// A valid settings image: the defaults with the given loop_speed.
inline Bytes valid_settings(std::uint16_t loop_speed = 400) {
  const std::uint16_t words[13] = {loop_speed, 11, 1, 17, 225, 5, 5, 1, 1, 1, 5, 1, 15};
  const std::uint8_t bytes[13] = {0, 0, 0, 1, 0, 40, 28, 40, 28, 0, 41, 3, 1};
  Bytes image;
  for (const std::uint16_t w : words) {
    image.push_back(static_cast<std::uint8_t>(w & 0xFF));
    image.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  image.insert(image.end(), std::begin(bytes), std::end(bytes));
  return image;
}

// Settings at loop_speed 380 with a send speed item and its unit factor.
inline Bytes settings_with_speed(std::uint16_t item, std::uint8_t factor) {
  Bytes image = valid_settings(380);
  image[2] = static_cast<std::uint8_t>(item);
  image[3] = 0;
  image[26 + 10] = factor;
  return image;
}

inline Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void file_write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace beeplo::e2e
