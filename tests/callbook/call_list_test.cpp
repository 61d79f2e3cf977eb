#include "callbook/call_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "callbook/byte_fixtures.h"

namespace beeplo::callbook {
namespace {

using namespace std::string_literals;

TEST(CallList, ReadsCallsAndCountsTheLinesThatAreNot) {
  const std::string file =
      "#\r\n# Release 2023\r\n"
      "VER20230502\r\n"
      "k1abc\r\n"      // upper-cased
      "  DL2ABC \t\n"  // blanks around
      "\n\n"
      "9A3X\rG4XYZ\n"  // a lone CR ends a line too
      "K1ABC\n"        // twice
      "DL/K1ABC/P\n"
      "K1 ABC\n"       // a blank inside
      "ABCDEF\n"       // no digit
      "12345\n"        // no letter
      "K1ABC123456\n"  // a serial number, not a call
      "K1ABC/\n"       // empty parts
      "/K1ABC\n"
      "DL//K1ABC\n"
      "A/B/C/D/K1ABC\n"        // five parts
      "VERY1LONGCALLSIGN99\n"  // longer than any call
      "K1\xC3\x84"
      "BC\n"        // not ASCII
      "K1A\0BC\n"s  // a NUL
      "W9XY";       // the last line without its end
  const CallList list = call_list_parse(file);
  EXPECT_EQ(list.calls,
            (std::vector<std::string>{"9A3X", "DL/K1ABC/P", "DL2ABC", "G4XYZ", "K1ABC", "W9XY"}));
  EXPECT_EQ(list.skipped_lines, 11u);
  EXPECT_EQ(list.duplicate_lines, 1u);
  EXPECT_EQ(list.version, "VER20230502");
  EXPECT_TRUE(list.contains("DL2ABC"));
  EXPECT_FALSE(list.contains("DL2AB"));
}

TEST(CallList, PlausibleCallsHaveTheShapeOfACall) {
  for (const char* call : {"K1A", "W9XY", "9A3X", "2E0ABC", "4U1ITU", "KH6/K1ABC", "K1ABC/P",
                           "VP2E/K1ABC/P", "RX6DL/8/P/QRP", "J42004/HB9IQB", "E73A"}) {
    EXPECT_TRUE(call_plausible(call)) << call;
  }
  for (const char* text :
       {"", "K1", "k1abc", "K1ABC/", "K/1", "A/B/C/K1ABC/P", "K1ABC 2", "ABC/DEF", "123/456",
        "DL123456", "20230502", "K1ABCDEFGHIJKLMNO", "K1-ABC"}) {
    EXPECT_FALSE(call_plausible(text)) << text;
  }
}

TEST(CallList, AnyBytesAreReadWithinTheirLength) {
  // Every cut of a fixture, each in a buffer of exactly its length (the
  // sanitizer build catches a read past it), and random bytes.
  const std::string file = "# x\r\nVER1\r\nK1ABC\r\nDL/K1ABC/P\r\nbad line\r\nW9XY";
  for (std::size_t length = 0; length <= file.size(); ++length) {
    const std::vector<std::uint8_t> bytes(file.begin(), file.begin() + length);
    const CallList list = call_list_parse(std::span<const std::uint8_t>(bytes));
    for (const std::string& call : list.calls) EXPECT_TRUE(call_plausible(call)) << call;
  }
  for (const auto& bytes : testing::hostile_inputs()) {
    const CallList list = call_list_parse(std::span<const std::uint8_t>(bytes));
    EXPECT_TRUE(std::is_sorted(list.calls.begin(), list.calls.end()));
    for (const std::string& call : list.calls) ASSERT_TRUE(call_plausible(call)) << call;
  }
}

TEST(CallList, DrawsEveryCallOfTheList) {
  const CallList list = call_list_parse("K1ABC\nDL2ABC\nJA1XYZ\n");
  CallRandom random(7);
  std::set<std::string> drawn;
  for (int i = 0; i < 100; ++i) drawn.insert(list.draw(random));
  EXPECT_EQ(drawn, (std::set<std::string>{"DL2ABC", "JA1XYZ", "K1ABC"}));
}

}  // namespace
}  // namespace beeplo::callbook
