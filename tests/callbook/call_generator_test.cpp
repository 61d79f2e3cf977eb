/*
 * Tests the random calls from the number source upwards: the raw sequence and its bounded draws,
 * the replay of a seed, and then the makeup of a large sample. calls_generated turns a seed into a
 * list of calls for the later tests. The large sample is looked up in the built-in country table,
 * so the last test depends on generator and table agreeing.
 */
#include "callbook/call_generator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "callbook/call_list.h"

namespace beeplo::callbook {
namespace {

// One source is seeded once and feeds the whole run, so a call depends on the seed and on the
// draws made before it.
std::vector<std::string> calls_generated(std::uint64_t seed, std::size_t count) {
  CallRandom random(seed);
  std::vector<std::string> calls;
  for (std::size_t i = 0; i < count; ++i) calls.push_back(call_generate(random));
  return calls;
}

TEST(CallRandom, IsPcg32AndDrawsWithoutBias) {
  // The reference sequence of PCG32 for seed 42, stream 54.
  CallRandom random(42, 54);
  const std::vector<std::uint32_t> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                               0x83d2f293, 0xbfa4784b, 0xcbed606e};
  std::vector<std::uint32_t> drawn;
  for (std::size_t i = 0; i < expected.size(); ++i) drawn.push_back(random.next());
  EXPECT_EQ(drawn, expected);

  std::vector<int> counts(3);
  // Fair draws have a standard deviation of about 26 here, so 100 leaves nearly four of them. The
  // fixed seed makes the counts repeat from run to run, and at() throws if a draw falls outside 0
  // to 2.
  for (int i = 0; i < 3000; ++i) ++counts.at(random.below(3));
  for (const int count : counts) EXPECT_NEAR(count, 1000, 100);
  EXPECT_EQ(random.below(1), 0u);
  EXPECT_EQ(random.below(0), 0u);
}

TEST(CallGenerator, TheSameSeedGivesTheSameCallsEverywhere) {
  // Pinned: a change here changes every replayed run.
  EXPECT_EQ(calls_generated(1, 12),
            (std::vector<std::string>{"JE0GWU", "SP5TRW", "N5DBX", "LW5JN", "OZ3KX", "N9OB",
                                      "JM6FGG", "ON3LF", "OR8VX", "DD0HRO", "YO3OOP/M", "W5QMD"}));
  EXPECT_EQ(calls_generated(99, 500), calls_generated(99, 500));
  EXPECT_NE(calls_generated(99, 500), calls_generated(100, 500));
}

TEST(CallGenerator, CallsArePlausibleVariedAndFoundInTheBuiltInTable) {
  const CountryList& countries = built_in_countries();
  // Checked first because an entity the parser dropped would also be absent from entities(), and
  // the comparison of sizes at the end would not notice it.
  EXPECT_EQ(countries.skipped_entities(), 0u);
  EXPECT_EQ(countries.skipped_aliases(), 0u);

  const std::vector<std::string> calls = calls_generated(2024, 20'000);
  std::set<std::string> distinct;
  std::set<const Entity*> entities;
  std::set<Continent> continents;
  std::size_t portable = 0;
  std::set<std::string> forms;
  for (const std::string& call : calls) {
    // Asserted, so that a broken generator stops at its first bad call instead of reporting
    // thousands.
    ASSERT_TRUE(call_plausible(call)) << call;
    const CallCountry country = countries.lookup(call);
    ASSERT_TRUE(country) << call;
    distinct.insert(call);
    entities.insert(country.entity);
    continents.insert(country.continent);
    const std::size_t slash = call.find('/');
    if (slash == std::string::npos) continue;
    ++portable;
    const std::string before = call.substr(0, slash);
    const std::string after = call.substr(slash + 1);
    if (after == "P" || after == "M" || after == "QRP") {
      forms.insert(after);
    } else if (after.size() == 1) {
      // P and M are taken out by the branch before, so a single character left here is counted as
      // the digit.
      forms.insert("area digit");
    } else {
      // Judged from the part before the slash. DL has no digit and KH6 ends in one, so both count
      // as a guest's prefix; K1ABC has a digit and ends in a letter, so it is the call and the
      // prefix follows it.
      forms.insert(before.find_first_of("0123456789") == std::string::npos ||
                           std::isdigit(static_cast<unsigned char>(before.back()))
                       ? "guest before"
                       : "guest after");
    }
  }
  // For 20,000 calls this asks for more than 19,000 different ones, and the portable limits below
  // for between 1,000 and 3,000.
  EXPECT_GT(distinct.size(), calls.size() * 95 / 100);
  EXPECT_EQ(entities.size(), countries.entities().size());
  EXPECT_EQ(continents.size(), 6u);  // all but Antarctica
  EXPECT_GT(portable, calls.size() * 5 / 100);
  EXPECT_LT(portable, calls.size() * 15 / 100);
  EXPECT_EQ(forms,
            (std::set<std::string>{"P", "M", "QRP", "area digit", "guest before", "guest after"}));
}

}  // namespace
}  // namespace beeplo::callbook
