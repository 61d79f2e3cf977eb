// The fuzzers' seed corpus and every input that once broke a check
// (fuzz/corpus/<check>/, those that did named regression-*), replayed
// through the checks in every configuration of the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checks.h"

namespace beeplo::fuzz {
namespace {

class FuzzCorpusTest : public ::testing::TestWithParam<NamedCheck> {};

TEST_P(FuzzCorpusTest, EveryInputPassesTheCheck) {
  const std::filesystem::path folder =
      std::filesystem::path(BEEPLO_FUZZ_CORPUS) / std::string(GetParam().name);
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty()) << "a seed corpus in " << folder;
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    try {
      GetParam().run(bytes);
    } catch (const CheckFailed& failed) {
      ADD_FAILURE() << input.filename() << ": " << failed.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Checks, FuzzCorpusTest,
                         ::testing::ValuesIn(checks().begin(), checks().end()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace beeplo::fuzz
