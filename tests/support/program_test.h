// Test support: a simulated machine with the program's state as at load,
// and temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "shell/program_state.h"

namespace beeplo::testing {

// The local time zone (TZ, as the C library takes it) of the dates the
// program shows: UTC in every program test unless it sets another.
void time_zone_set(const char* zone);

// A fresh simulated machine, installed, over the program's state reset as a
// whole (program_state_reset).
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    time_zone_set("UTC0");
    program_state_reset();
  }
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
