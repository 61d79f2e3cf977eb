// Inputs for the readers that no list would have: random bytes, bytes of
// the lists' own syntax at random, and long runs of one pattern, each in a
// buffer of exactly its length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "callbook/call_random.h"

namespace beeplo::callbook::testing {

inline std::vector<std::vector<std::uint8_t>> hostile_inputs() {
  std::vector<std::vector<std::uint8_t>> inputs;
  CallRandom random(2024);
  for (const std::size_t length : {0u, 1u, 2u, 3u, 17u, 300u, 70'000u}) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random.next());
    inputs.push_back(std::move(bytes));
  }
  constexpr std::string_view syntax = ":;,=()[]<>{}~/.-+ \t\r\nAEKLNUW019#";
  for (const std::size_t length : {5u, 50u, 500u, 500'000u}) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(syntax[random.below(syntax.size())]);
    inputs.push_back(std::move(bytes));
  }
  const auto repeated = [&](std::string_view pattern, std::size_t times) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pattern.size() * times);
    for (std::size_t i = 0; i < times; ++i)
      bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    inputs.push_back(std::move(bytes));
  };
  repeated(":", 1'000'000);
  repeated("(", 1'000'000);
  repeated(",", 1'000'000);
  repeated("K", 1'000'000);  // one line, far too long
  repeated("K1ABC\n", 100'000);
  repeated("A: 1: 1: EU: 0: 0: 0: A:\n", 40'000);  // headers never ended
  repeated("A: 1: 1: EU: 0: 0: 0: A:\nK1", 40'000);
  repeated("=K1ABC(1)[1]<1/1>{EU}~1~(", 40'000);
  repeated("A: 1: 1: EU: 0: 0: 0: A:\nK,W,N,K1,K12,K123;\n", 20'000);  // the same aliases again
  return inputs;
}

}  // namespace beeplo::callbook::testing
