// A folder of the fuzzers' own for the files they read and write, made at
// first use in the system's temporary folder and removed at exit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace beeplo::fuzz {

const std::string& fuzz_folder();
void bytes_write(const std::string& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> bytes_read(const std::string& path);

}  // namespace beeplo::fuzz
