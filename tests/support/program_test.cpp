/*
 * Sets the process's time zone, keeps a temporary folder for as long as its object lives, and
 * reads and writes whole files as bytes.
 */
#include "support/program_test.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

namespace beeplo::testing {

void time_zone_set(const char* zone) {
  ::setenv("TZ", zone, 1);
  ::tzset();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "beeplo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's inside `pattern` itself, so the path is taken only after the
  // call.
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, remove_all reports failure without throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void file_write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace beeplo::testing
