// The real lists of Debian's hamradio-files, when they are installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "callbook/call_generator.h"
#include "callbook/sources.h"

namespace beeplo::callbook {
namespace {

// Test code reads the files itself; the program goes through its machine.
std::optional<std::string> file_read(const std::string& path, std::size_t bytes_max) {
  // With an error_code these calls report failure by value instead of throwing, so a missing file
  // or a directory ends as nullopt, which the loader takes as unreadable.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  // The size is checked before the file is opened, so an oversized file costs no memory. On
  // failure file_size returns the largest value of its type, and error is tested after the call
  // because || goes left to right.
  if (std::filesystem::file_size(path, error) > bytes_max || error) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // The check is on file, not text. A failed open marks file, while an empty file marks only text,
  // so an empty file comes back as an empty string and not as nullopt.
  if (!file) return std::nullopt;
  return text.str();
}

// Loaded once, at the first use, and shared by the tests below, since parsing the real lists for
// each would be slow. It may hold fallback data for a list that is not installed, so a test checks
// its path first.
const Callbook& real_callbook() {
  static const Callbook book = callbook_load(SourcePaths{}, file_read);
  return book;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would go on.
#define SKIP_WITHOUT(path)                                                       \
  if (!std::filesystem::exists(path)) {                                          \
    GTEST_SKIP() << path << " is not installed (Debian package hamradio-files)"; \
  }

TEST(HamradioFiles, TheCallListIsReadWhole) {
  SKIP_WITHOUT(kCallListPath);
  const Callbook& book = real_callbook();
  const SourceReport& source = book.call_source();
  EXPECT_EQ(source.state, SourceState::in_use);
  // A range leaves room for the installed list to grow or shrink, yet catches a read that stops
  // early or counts lines twice.
  EXPECT_GT(source.entries, 50'000u);
  EXPECT_LT(source.entries, 200'000u);
  // One line in a thousand may be skipped, rounded down: 60,500 entries allow 60.
  EXPECT_LE(source.skipped, source.entries / 1000);
  EXPECT_TRUE(book.calls().version.starts_with("VER"));
  for (const char* call : {"W1AW", "K3LR", "9A1A", "DL6FBL", "LZ9W", "VE3EJ"}) {
    EXPECT_TRUE(book.calls().contains(call)) << call;
  }
}

TEST(HamradioFiles, TheCountryListIsReadWholeAndLooksUpCalls) {
  SKIP_WITHOUT(kCountryListPath);
  const Callbook& book = real_callbook();
  const CountryList& countries = book.countries();
  EXPECT_EQ(book.country_source().state, SourceState::in_use);
  EXPECT_GT(countries.entities().size(), 300u);
  EXPECT_LT(countries.entities().size(), 450u);
  EXPECT_GT(countries.prefix_count(), 3'000u);
  EXPECT_GT(countries.exact_call_count(), 5'000u);
  EXPECT_EQ(countries.skipped_entities(), 0u);
  EXPECT_EQ(countries.skipped_aliases(), 0u);

  struct Case {
    const char* call;
    const char* name;
    Continent continent;
    int cq_zone;
    int itu_zone;
  };
  constexpr auto EU = Continent::europe;
  constexpr auto NA = Continent::north_america;
  constexpr auto AS = Continent::asia;
  constexpr auto OC = Continent::oceania;
  constexpr auto AF = Continent::africa;
  const Case cases[] = {
      {"DL1ABC", "Fed. Rep. of Germany", EU, 14, 28},
      {"K5ZZZ", "United States of America", NA, 4, 7},
      {"K5ZD", "United States of America", NA, 5, 8},  // an exact call's zones
      {"K6XYZ", "United States of America", NA, 3, 6},
      {"VE3ABC", "Canada", NA, 4, 4},
      {"UA9ABC", "Asiatic Russia", AS, 17, 30},
      {"UA3ABC/9", "Asiatic Russia", AS, 17, 30},
      {"JA1ABC", "Japan", AS, 25, 45},
      {"VK6ABC", "Australia", OC, 29, 58},
      {"K1ABC/KH6", "Hawaii", OC, 31, 61},
      {"DL/K1ABC/P", "Fed. Rep. of Germany", EU, 14, 28},
      {"EA8ABC", "Canary Islands", AF, 33, 36},
      {"IT9ABC", "Sicily", EU, 15, 28},
      {"4U1ITU", "ITU HQ", EU, 14, 28},
      {"4U1VIC", "Vienna Intl Ctr", EU, 15, 28},
      {"GB2ELH", "Shetland Islands", EU, 14, 27},
      {"3D2AG/P", "Rotuma Island", OC, 32, 56},
      {"W1AW/KG4", "Guantanamo Bay", NA, 8, 11},
  };
  for (const Case& c : cases) {
    const CallCountry country = book.country(c.call);
    // ASSERT and not EXPECT, as entity is dereferenced on the next line.
    ASSERT_TRUE(country) << c.call;
    EXPECT_EQ(country.entity->name, c.name) << c.call;
    // Continent and zones are taken from the lookup's result, not from the entity, since they can
    // differ within one country: K5ZZZ gives zones 4 and 7, K5ZD 5 and 8, both in the United
    // States.
    EXPECT_EQ(country.continent, c.continent) << c.call;
    EXPECT_EQ(country.cq_zone, c.cq_zone) << c.call;
    EXPECT_EQ(country.itu_zone, c.itu_zone) << c.call;
  }
  // Needs no null check here: the loop above has already asserted that IT9ABC has a country.
  EXPECT_TRUE(book.country("IT9ABC").entity->some_award_lists_only);
  EXPECT_EQ(book.country("DL1ABC/MM").outcome, LookupOutcome::maritime_mobile);

  // Nearly every call of the call list has a country.
  if (book.calls_generated()) return;
  // Reached only with a real call list; the country list can be installed without it.
  std::size_t found = 0;
  for (const std::string& call : book.calls().calls) found += book.country(call) ? 1 : 0;
  // With 50,000 calls the bound is 49,950, and found must exceed it, so at most 49 may lack a
  // country.
  EXPECT_GT(found, book.calls().calls.size() * 999 / 1000);
}

TEST(HamradioFiles, TheBuiltInTableAgreesWithTheRealOne) {
  SKIP_WITHOUT(kCountryListPath);
  const CountryList& real = real_callbook().countries();
  const CountryList& built_in = built_in_countries();
  // Keyed by primary prefix, so that a differing name shows as a failed comparison and not as a
  // missing entity. The pointers need the entities to stay in place, in the book that
  // real_callbook keeps until the program ends.
  std::map<std::string, const Entity*> real_entities;
  for (const Entity& entity : real.entities()) real_entities[entity.primary_prefix] = &entity;
  // Goes one way only: an entity that the real list alone has is not reported here.
  for (const Entity& entity : built_in.entities()) {
    const auto found = real_entities.find(entity.primary_prefix);
    ASSERT_NE(found, real_entities.end()) << entity.primary_prefix;
    const Entity& other = *found->second;
    EXPECT_EQ(entity.name, other.name);
    EXPECT_EQ(entity.continent, other.continent) << entity.name;
    EXPECT_EQ(entity.cq_zone, other.cq_zone) << entity.name;
    EXPECT_EQ(entity.itu_zone, other.itu_zone) << entity.name;
    EXPECT_DOUBLE_EQ(entity.latitude_deg, other.latitude_deg) << entity.name;
    EXPECT_DOUBLE_EQ(entity.longitude_deg, other.longitude_deg) << entity.name;
    EXPECT_DOUBLE_EQ(entity.utc_offset_h, other.utc_offset_h) << entity.name;
  }
  // Generated calls have the same country and zones in both, apart from the
  // few that the real list has as exact calls.
  CallRandom random(77);
  std::size_t exact = 0;
  for (int i = 0; i < 20'000; ++i) {
    const std::string call = call_generate(random);
    const CallCountry mine = built_in.lookup(call);
    const CallCountry theirs = real.lookup(call);
    ASSERT_TRUE(theirs) << call;
    // Such a call is counted but not compared, as its own entry may give another country or zone
    // than its prefix does.
    if (theirs.exact_call) {
      ++exact;
      continue;
    }
    EXPECT_EQ(mine.entity->primary_prefix, theirs.entity->primary_prefix) << call;
    EXPECT_EQ(mine.continent, theirs.continent) << call;
    EXPECT_EQ(mine.cq_zone, theirs.cq_zone) << call;
    EXPECT_EQ(mine.itu_zone, theirs.itu_zone) << call;
  }
  // Limits how much the loop may pass over: at most 199 of 20,000 calls, so at least 19,801 are
  // really compared.
  EXPECT_LT(exact, 200u);
}

}  // namespace
}  // namespace beeplo::callbook
