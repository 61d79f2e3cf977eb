// Test support: a simulated machine with the program's globals as at load,
// and temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace beeplo::testing {

// Puts every global of the program back to its value at program load.
void program_globals_reset();

// A fresh simulated machine, installed, over freshly reset globals.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() { program_globals_reset(); }
  platform::SimMachine sim;
};

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
void file_write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Milliseconds and seconds of virtual time.
constexpr platform::Nanoseconds ms(double n) { return static_cast<platform::Nanoseconds>(n * 1e6); }
constexpr platform::Nanoseconds seconds(double n) {
  return static_cast<platform::Nanoseconds>(n * 1e9);
}

}  // namespace beeplo::testing
