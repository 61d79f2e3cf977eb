/*
 * Checks how callbook_load chooses between list files and its fallbacks, without touching the
 * disk. FakeFiles stands in for the file system: a test fills its map, hands its reader to the
 * load, then looks at the resulting Callbook's reports, its drawn calls and its country lookups.
 * The call list and the country list succeed or fail separately, and each failure has a state of
 * its own. Where a list is not in use, generated calls or the built-in country table take its
 * place.
 */
#include "callbook/sources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace beeplo::callbook {
namespace {

// Two countries only, so that a lookup of K1ABC tells this table from the built-in one. East is
// negative here: Germany, 10 degrees east and an hour ahead of UTC, has -10.00 and -1.0.
constexpr std::string_view kCountries =
    "Fed. Rep. of Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n"
    "    DJ,DL;\n"
    "Japan: 25: 45: AS: 36.40: -138.38: -9.0: JA:\n"
    "    JA;\n";

// Files by path; a path not given cannot be read. Records what was asked.
struct FakeFiles {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;

  // The reader holds a pointer to this object, so the FakeFiles must outlive it and stay where it
  // is.
  FileReader reader() {
    return [this](const std::string& path, std::size_t bytes_max) -> std::optional<std::string> {
      // Noted before the lookup, so failed reads are recorded too.
      asked.push_back(path);
      EXPECT_EQ(bytes_max, kListFileBytesMax);
      const auto file = files.find(path);
      if (file == files.end()) return std::nullopt;
      return file->second;
    };
  }
};

TEST(Sources, UsesTheListsOfHamradioFilesWhenTheyCanBeRead) {
  FakeFiles files;
  // Two calls, one skipped line: the # comment counts as neither an entry nor a skip.
  files.files[std::string(kCallListPath)] = "# calls\nDL1ABC\nJA1XYZ\nnot a call\n";
  files.files[std::string(kCountryListPath)] = std::string(kCountries) + "Bad: 1:\n";
  const Callbook book = callbook_load(SourcePaths{}, files.reader());
  // Compares the order as well as the paths: calls first, then countries, each read once.
  EXPECT_EQ(files.asked,
            (std::vector<std::string>{std::string(kCallListPath), std::string(kCountryListPath)}));
  EXPECT_FALSE(book.calls_generated());
  EXPECT_FALSE(book.countries_built_in());
  EXPECT_EQ(book.call_source().path, kCallListPath);
  EXPECT_EQ(book.call_source().state, SourceState::in_use);
  EXPECT_EQ(book.call_source().entries, 2u);
  EXPECT_EQ(book.call_source().skipped, 1u);
  EXPECT_EQ(book.country_source().state, SourceState::in_use);
  EXPECT_EQ(book.country_source().entries, 2u);
  EXPECT_EQ(book.country_source().skipped, 1u);

  CallRandom random(3);
  for (int i = 0; i < 20; ++i) {
    const std::string call = book.call_draw(random);
    EXPECT_TRUE(call == "DL1ABC" || call == "JA1XYZ") << call;
    EXPECT_TRUE(book.country(call)) << call;
  }
  // The built-in table does know K1ABC, so finding it here would mean that the two tables had been
  // mixed.
  EXPECT_FALSE(book.country("K1ABC")) << "the fixture's countries, not the built-in ones";
}

TEST(Sources, FallsBackOnEachListAloneToTheGeneratorOrTheBuiltInTable) {
  struct Case {
    const char* what;
    std::optional<std::string> calls;
    std::optional<std::string> countries;
    SourceState calls_state;
    SourceState countries_state;
  };
  // One byte over the limit. The fake reader ignores the limit it is given, so too_large has to
  // come from the load's own check of the text it receives.
  const std::string too_large(kListFileBytesMax + 1, 'K');
  const Case cases[] = {
      {"both missing", std::nullopt, std::nullopt, SourceState::unreadable,
       SourceState::unreadable},
      {"calls missing", std::nullopt, std::string(kCountries), SourceState::unreadable,
       SourceState::in_use},
      {"countries missing", "DL1ABC\n", std::nullopt, SourceState::in_use, SourceState::unreadable},
      {"nothing usable in them", "# only\nnonsense\n", "no: country\n", SourceState::empty,
       SourceState::empty},
      {"a reader that gives more than asked", too_large, too_large, SourceState::too_large,
       SourceState::too_large},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    // A list left as nullopt stays out of the map, which makes the reader fail for its path.
    if (c.calls) files.files["/data/calls.txt"] = *c.calls;
    if (c.countries) files.files["/data/cty.dat"] = *c.countries;
    const Callbook book =
        callbook_load(SourcePaths{"/data/calls.txt", "/data/cty.dat"}, files.reader());
    EXPECT_EQ(book.call_source().path, "/data/calls.txt") << c.what;
    EXPECT_EQ(book.country_source().path, "/data/cty.dat") << c.what;
    EXPECT_EQ(book.call_source().state, c.calls_state) << c.what;
    EXPECT_EQ(book.country_source().state, c.countries_state) << c.what;
    // Every state other than in_use must lead to the fallback, whatever the reason.
    EXPECT_EQ(book.calls_generated(), c.calls_state != SourceState::in_use) << c.what;
    EXPECT_EQ(book.countries_built_in(), c.countries_state != SourceState::in_use) << c.what;

    CallRandom random(5);
    const std::string call = book.call_draw(random);
    EXPECT_TRUE(call_plausible(call)) << c.what << ": " << call;
    // Only this pairing promises a country: a generated call may well belong to neither Germany
    // nor Japan, the fixture's two.
    if (book.calls_generated() && book.countries_built_in()) {
      EXPECT_TRUE(book.country(call)) << c.what << ": " << call;
    }
    // Shows which table is really in effect, as K1ABC is not in the fixture.
    EXPECT_TRUE(book.country(book.countries_built_in() ? "K1ABC" : "DL1ABC")) << c.what;
  }
}

// A file too large for a list is not read, and said so, not "cannot be read".
TEST(Sources, AFileLargerThanAListCanBeIsTooLarge) {
  // Left empty, so each read would fail. The state too_large can therefore come only from the size
  // function, while a file of exactly the limit passes it and then fails in the reader.
  FakeFiles files;
  const FileSizer size = [](const std::string& path) -> std::optional<std::uint64_t> {
    if (path == "/data/calls.txt") return kListFileBytesMax + 1;
    if (path == "/data/cty.dat") return kListFileBytesMax;  // at the limit, but unreadable
    return std::nullopt;
  };
  const Callbook book =
      callbook_load(SourcePaths{"/data/calls.txt", "/data/cty.dat"}, files.reader(), size);
  EXPECT_EQ(book.call_source().state, SourceState::too_large);
  EXPECT_EQ(book.country_source().state, SourceState::unreadable);
  EXPECT_TRUE(book.calls_generated());
}

TEST(Sources, WithoutAReaderGeneratesCalls) {
  const Callbook book;
  EXPECT_TRUE(book.calls_generated());
  EXPECT_TRUE(book.countries_built_in());
  // An empty reader must end in the same fallback as a Callbook that was never loaded.
  const Callbook loaded = callbook_load(SourcePaths{}, FileReader{});
  EXPECT_TRUE(loaded.calls_generated());
  CallRandom random(1);
  // The generator and the built-in table have to fit each other, or a drawn call would have no
  // country.
  EXPECT_TRUE(loaded.country(loaded.call_draw(random)));
}

}  // namespace
}  // namespace beeplo::callbook
