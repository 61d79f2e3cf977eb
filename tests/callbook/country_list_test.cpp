/*
 * Checks the country table against two hand-written lists, one well formed and one full of faults,
 * and then against cut-off and random bytes. countries() parses the good list once and the lookup
 * tests share it read-only, so they do not depend on their order. Two tables of calls drive the
 * lookups: one gives the expected entity, continent and zones, the other the reason no country is
 * found. The faulty list is parsed inside its own test, where the counts of what was skipped
 * matter as much as what was kept.
 */
#include "callbook/country_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbook/byte_fixtures.h"

namespace beeplo::callbook {
namespace {

// A few entities in the country file's format, with the kinds of alias the
// lookup has to weigh against each other.
constexpr std::string_view kCountries =
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DJ,DL,=DL0XX(15)[29];\n"
    "United States of America: 05:  08:  NA:   37.60:    91.87:     5.0:  K:\n"
    "    K,N,W,K6(3)[6],W6(3)[6],\n"
    "    =K1ABC(4)[7],=W1AW/7{OC}<21.00/157.50>~10.0~;\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    AH6,KH6;\n"
    "Canada:                   05:  09:  NA:   44.35:    78.75:     5.0:  VE:\n"
    "    VE,VE3(4)[4],VE8(1)[3];\n"
    "European Russia:          16:  29:  EU:   53.65:   -41.37:    -4.0:  UA:\n"
    "    R,U;\n"
    "Asiatic Russia:           17:  30:  AS:   55.88:   -84.08:    -7.0:  UA9:\n"
    "    R9,UA9,UA0(19)[33];\n"
    "Anguilla:                 08:  11:  NA:   18.23:    63.00:     4.0:  VP2E:\n"
    "    VP2E;\n"
    "Fiji:                     32:  56:  OC:  -17.78:  -177.92:   -12.0:  3D2:\n"
    "    3D2;\n"
    "Rotuma Island:            32:  56:  OC:  -12.48:  -177.08:   -12.0:  3D2/r:\n"
    "    =3D2AG/P;\n"
    "Italy:                    15:  28:  EU:   42.82:   -12.58:    -1.0:  I:\n"
    "    I;\n"
    "Sicily:                   15:  28:  EU:   37.50:   -14.00:    -1.0:  *IT9:\n"
    "    IT9;\n"
    "England:                  14:  27:  EU:   52.77:     1.47:     0.0:  G:\n"
    "    2E,G,M;\n"
    "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\n"
    "    JA,JH;\n"
    // Calls under a marked entity and its country, in either order.
    "Vienna Intl Ctr:          15:  28:  EU:   48.20:   -16.30:    -1.0:  *4U1V:\n"
    "    =4U1VIC;\n"
    "Austria:                  15:  28:  EU:   47.33:   -13.33:    -1.0:  OE:\n"
    "    OE,=4U1VIC;\n"
    "Scotland:                 14:  27:  EU:   56.82:     4.18:     0.0:  GM:\n"
    "    GM,=GB2ELH;\n"
    "Shetland Islands:         14:  27:  EU:   60.50:     1.50:     0.0:  *GM/s:\n"
    "    =GB2ELH;\n";

// Parsed on the first call and kept until the program ends, so references into its entities hold
// throughout a test. Changing the fixture means changing the totals and the entity indexes in the
// tests below.
const CountryList& countries() {
  static const CountryList list = CountryList::parse(kCountries);
  return list;
}

TEST(CountryList, ReadsEntitiesWithTheUsualSigns) {
  const CountryList& list = countries();
  EXPECT_EQ(list.skipped_entities(), 0u);
  EXPECT_EQ(list.skipped_aliases(), 0u);
  // Asserted because the indexes 0, 1 and 10 used below need these entries.
  ASSERT_EQ(list.entities().size(), 17u);
  // Counts alias prefixes, not primary ones: European Russia has the primary prefix UA but lists R
  // and U, so it adds two and UA is not among them.
  EXPECT_EQ(list.prefix_count(), 29u);
  // Eight entries are marked with =, but 4U1VIC and GB2ELH each stand under two entities and count
  // once, which makes six. The repeats are not counted as skipped aliases either.
  EXPECT_EQ(list.exact_call_count(), 6u);
  const Entity& germany = list.entities()[0];
  EXPECT_EQ(germany.name, "Fed. Rep. of Germany");
  EXPECT_EQ(germany.primary_prefix, "DL");
  EXPECT_EQ(germany.continent, Continent::europe);
  EXPECT_DOUBLE_EQ(germany.latitude_deg, 51.0);
  // The file gives longitude positive to the west and the UTC offset with its sign reversed; both
  // are turned round on reading, while latitude keeps its sign. So -10.00 and -1.0 for Germany
  // become 10 and 1, and 91.87 and 5.0 for the United States become -91.87 and -5.
  EXPECT_DOUBLE_EQ(germany.longitude_deg, 10.0);  // east
  EXPECT_DOUBLE_EQ(germany.utc_offset_h, 1.0);    // UTC+1
  const Entity& usa = list.entities()[1];
  EXPECT_DOUBLE_EQ(usa.longitude_deg, -91.87);
  EXPECT_DOUBLE_EQ(usa.utc_offset_h, -5.0);
  const Entity& sicily = list.entities()[10];
  // The star of *IT9 is taken off the prefix and kept as the flag checked next.
  EXPECT_EQ(sicily.primary_prefix, "IT9");
  EXPECT_TRUE(sicily.some_award_lists_only);
  EXPECT_FALSE(germany.some_award_lists_only);
}

// One call and what its lookup must give. Continent and zones are listed apart from the entity
// because an alias can override them: W1AW/7 belongs to K but is expected in Oceania, and K6XYZ
// has zones 3 and 6 where K has 5 and 8.
struct LookupCase {
  const char* call;
  const char* entity;  // primary prefix; nullptr for no country
  Continent continent;
  int cq_zone;
  int itu_zone;
  bool exact;
};

// The length of the matching alias decides, not its place in the file: KH6XYZ matches both K and
// KH6 and goes to Hawaii, while UA3ABC finds nothing longer than U and goes to European Russia. An
// entry marked with = comes before prefixes, so DL0XX has CQ zone 15 and its neighbour DL0XY has
// 14.
TEST(CountryList, LooksUpCallsByTheirExactEntryThenTheirLongestPrefix) {
  constexpr auto EU = Continent::europe;
  constexpr auto NA = Continent::north_america;
  constexpr auto AS = Continent::asia;
  constexpr auto OC = Continent::oceania;
  const LookupCase cases[] = {
      {"DL1ABC", "DL", EU, 14, 28, false},
      {"dj5xy", "DL", EU, 14, 28, false},  // any case
      {" DL1ABC ", "DL", EU, 14, 28, false},
      {"DL0XX", "DL", EU, 15, 29, true},  // an exact call's own zones
      {"DL0XY", "DL", EU, 14, 28, false},
      {"K1ABC", "K", NA, 4, 7, true},
      {"K1ABD", "K", NA, 5, 8, false},
      {"K6XYZ", "K", NA, 3, 6, false},       // the longer prefix's zones
      {"KH6XYZ", "KH6", OC, 31, 61, false},  // the longer prefix's entity
      {"VE3ABC", "VE", NA, 4, 4, false},
      {"VE1ABC", "VE", NA, 5, 9, false},
      {"UA3ABC", "UA", EU, 16, 29, false},
      {"UA9ABC", "UA9", AS, 17, 30, false},
      {"R9ABC", "UA9", AS, 17, 30, false},
      {"UA0ABC", "UA9", AS, 19, 33, false},
      {"IT9ABC", "IT9", EU, 15, 28, false},
      {"I1ABC", "I", EU, 15, 28, false},
      {"2E0ABC", "G", EU, 14, 27, false},
      {"3D2AB", "3D2", OC, 32, 56, false},
      {"4U1VIC", "4U1V", EU, 15, 28, true},  // the marked entity, listed first
      {"GB2ELH", "GM/s", EU, 14, 27, true},  // or last
      {"GM4ABC", "GM", EU, 14, 27, false},
      // Indicators after the call.
      {"K1ABC/P", "K", NA, 4, 7, true},  // the exact call without its /P
      {"K1ABC/QRP", "K", NA, 4, 7, true},
      {"K1ABC/M", "K", NA, 4, 7, true},
      {"K1ABC/A", "K", NA, 4, 7, true},
      {"K1ABD/P", "K", NA, 5, 8, false},
      {"DL1ABC/M/QRP", "DL", EU, 14, 28, false},
      {"3D2AG/P", "3D2/r", OC, 32, 56, true},  // exact with its /P
      {"3D2AH/P", "3D2", OC, 32, 56, false},
      {"W1AW/7", "K", OC, 5, 8, true},  // an exact call's own continent
      // Area digits.
      {"K1ABD/6", "K", NA, 3, 6, false},
      {"K1ABC/6", "K", NA, 3, 6, false},  // not its exact entry: elsewhere now
      {"VE3ABC/8", "VE", NA, 1, 3, false},
      {"UA3ABC/9", "UA9", AS, 17, 30, false},
      {"UA3ABC/0", "UA9", AS, 19, 33, false},
      {"UA9ABC/3", "UA", EU, 16, 29, false},
      {"3D2AG/5", "3D2", OC, 32, 56, false},  // 3D5 is nothing: its own country
      {"DL1ABC/6/P", "DL", EU, 14, 28, false},
      // Guests' prefixes, before or after the call.
      {"DL/K1ABC", "DL", EU, 14, 28, false},
      {"DL/K1ABC/P", "DL", EU, 14, 28, false},
      {"K1ABC/KH6", "KH6", OC, 31, 61, false},
      {"KH6/K1ABC", "KH6", OC, 31, 61, false},
      {"JA1/K1ABC", "JA", AS, 25, 45, false},
      {"VE3/DL1ABC", "VE", NA, 4, 4, false},
      {"VP2E/K1ABC", "VP2E", NA, 8, 11, false},  // both look like calls: the shorter
      {"K1ABC/VP2E", "VP2E", NA, 8, 11, false},
      {"UA9/DL1ABC", "UA9", AS, 17, 30, false},
  };
  // The area-digit rows follow from putting the new digit into the call's prefix. K1ABD/6 is
  // looked up like a K6 call and gets zones 3 and 6, VE3ABC/8 gets those of VE8, and UA9ABC/3
  // becomes UA3, which matches U and so changes the entity to European Russia.
  for (const LookupCase& c : cases) {
    const CallCountry country = countries().lookup(c.call);
    // Asserted because the entity pointer is followed on the next line and is null when no country
    // is found.
    ASSERT_TRUE(country) << c.call;
    EXPECT_EQ(country.entity->primary_prefix, c.entity) << c.call;
    EXPECT_EQ(country.continent, c.continent) << c.call;
    EXPECT_EQ(country.cq_zone, c.cq_zone) << c.call;
    EXPECT_EQ(country.itu_zone, c.itu_zone) << c.call;
    // Tells apart answers that share an entity: K1ABC/P still uses the entry for K1ABC, with zones
    // 4 and 7, whereas K1ABC/6 is answered through the K6 prefix.
    EXPECT_EQ(country.exact_call, c.exact) << c.call;
  }
}

// A suffix for sea or air overrides a country that would otherwise be found: DL1ABC alone is in
// Germany, DL1ABC/MM is nowhere. Malformed text and well-formed calls without a matching prefix
// share the outcome unknown, so a caller cannot tell those two apart from it.
TEST(CountryList, FindsNoCountryForMobilesAtSeaOrInTheAirAndForWhatItDoesNotKnow) {
  const std::pair<const char*, LookupOutcome> cases[] = {
      {"DL1ABC/MM", LookupOutcome::maritime_mobile},
      {"K1ABC/MM", LookupOutcome::maritime_mobile},  // even with an exact entry
      {"DL/K1ABC/MM", LookupOutcome::maritime_mobile},
      {"K1ABC/AM", LookupOutcome::aeronautical_mobile},
      {"XX1ABC", LookupOutcome::unknown},
      {"F/K1ABC", LookupOutcome::unknown},  // an unknown guest's prefix, not the home's
      {"", LookupOutcome::unknown},
      {"K1 ABC", LookupOutcome::unknown},
      {"K1ABC/", LookupOutcome::unknown},
      {"/K1ABC", LookupOutcome::unknown},
      {"K1ABC//P", LookupOutcome::unknown},
      {"K1A\xC4"
       "BC",
       LookupOutcome::unknown},
      {"K1ABCDEFGHIJKLMNOP", LookupOutcome::unknown},
      {"A/B/C/D/K1ABC", LookupOutcome::unknown},
  };
  for (const auto& [call, outcome] : cases) {
    const CallCountry country = countries().lookup(call);
    EXPECT_EQ(country.outcome, outcome) << call;
    // The outcome, the conversion to bool and the null entity must agree, so that testing one of
    // them is enough.
    EXPECT_FALSE(country) << call;
    EXPECT_EQ(country.entity, nullptr) << call;
  }
}

// The alias reads {OC}<21.00/157.50>~10.0~, and its longitude and offset are turned round just
// like those of an entity's header, to -157.5 and -10. It names no zones, so the table above
// expects the entity's own 5 and 8 for it.
TEST(CountryList, AppliesEveryOverrideOfAnAlias) {
  const CallCountry country = countries().lookup("W1AW/7");
  ASSERT_TRUE(country);
  EXPECT_EQ(country.entity->name, "United States of America");
  EXPECT_DOUBLE_EQ(country.latitude_deg, 21.0);
  EXPECT_DOUBLE_EQ(country.longitude_deg, -157.5);
  EXPECT_DOUBLE_EQ(country.utc_offset_h, -10.0);
  // W1AX matches the plain prefix W and must show the header's values, which proves that the
  // overrides stayed with their alias and did not change the entity.
  const CallCountry plain = countries().lookup("W1AX");
  EXPECT_DOUBLE_EQ(plain.latitude_deg, 37.6);
  EXPECT_DOUBLE_EQ(plain.utc_offset_h, -5.0);
}

// Faults are contained at two levels. A bad alias is dropped and its entity stays, as with Good,
// which loses six and keeps GA, GB and GG. A bad header, or a missing semicolon at the end, drops
// the whole entity.
TEST(CountryList, SkipsAndCountsEntitiesAndAliasesThatDoNotParse) {
  const CountryList list = CountryList::parse(
      "\xEF\xBB\xBF"
      "Good:     14: 28: EU: 51.00: -10.00: -1.0: GA:\r\n"
      "    GA,=GA1X(99),GB[12],GC<91.0/0.0>,G$D,GE{XX},GF(14)(15),\r\n"
      "    GG(14)[28]<50.0/-10.0>{AF}~2.0~, ,GH(3;\r\n"
      "Bad zone: 41: 28: EU: 0: 0: 0: BZ:\n"
      "    BZ;\n"
      "Bad fields: 14: 28: EU: 0: 0: BF:\n"
      "    BF;\n"
      "a line of no entity\n"
      "    JUNK;\n"
      "No end: 14: 28: EU: 0: 0: 0: NE:\n"
      "    NE,\n"
      "Next: 14: 28: EU: 0: 0: 0: NX:\n"
      "    NX,\n"
      "    NY;\n"
      "Same line: 14: 28: EU: 0: 0: 0: SL: SL,SM;\n"
      "Twice: 14: 28: EU: 0: 0: 0: TW:\n"
      "    NX,TW;\n"
      "Bad name\x01: 14: 28: EU: 0: 0: 0: BN:\n"
      "    BN;\n"
      "Tail: 14: 28: EU: 0: 0: 0: TL:\n"
      "    TL");
  std::vector<std::string> names;
  for (const Entity& entity : list.entities()) names.push_back(entity.name);
  // Next must survive although the entity before it has no closing semicolon: the reader has to
  // notice the new header and start again there. Good being found shows that the byte order mark
  // in front of it is passed over.
  EXPECT_EQ(names, (std::vector<std::string>{"Good", "Next", "Same line", "Twice"}));
  EXPECT_EQ(list.skipped_entities(), 6u);  // bad zone, fields, no entity, no end, name, tail
  // The blank between two commas is not counted, nor are the aliases of dropped entities, such as
  // BZ.
  EXPECT_EQ(list.skipped_aliases(), 7u);   // GA1X, GC, G$D, GE, GF, GH, NX again
  EXPECT_EQ(list.prefix_count(), 8u);      // GA GB GG NX NY SL SM TW

  // The 12 comes from the alias GB[12]; the entity's own ITU zone is 28.
  EXPECT_EQ(list.lookup("GB1A").itu_zone, 12);
  const CallCountry gg = list.lookup("GG1A");
  // GG carries the five kinds of override at once, and the entity's own values would be Europe,
  // latitude 51 and offset 1.
  EXPECT_EQ(gg.continent, Continent::africa);
  EXPECT_DOUBLE_EQ(gg.latitude_deg, 50.0);
  EXPECT_DOUBLE_EQ(gg.longitude_deg, 10.0);
  EXPECT_DOUBLE_EQ(gg.utc_offset_h, -2.0);
  EXPECT_EQ(list.lookup("NX1A").entity->name, "Next");  // the first NX
  EXPECT_EQ(list.lookup("SM1A").entity->name, "Same line");
  // A dropped entity must leave none of its prefixes behind, even those read before the fault
  // showed.
  EXPECT_FALSE(list.lookup("NE1A"));
  EXPECT_FALSE(list.lookup("TL1A"));
}

TEST(CountryList, AnyBytesAreReadWithinTheirLengthAndInTimeWithIt) {
  // Every cut of the fixture, in buffers of exactly its length (the sanitizer
  // build catches a read past it); then random and pathological inputs of up
  // to a megabyte, which a reader slower than n log n would not get through.
  for (std::size_t length = 0; length <= kCountries.size(); ++length) {
    const std::vector<std::uint8_t> bytes(kCountries.begin(), kCountries.begin() + length);
    const CountryList list = CountryList::parse(std::span<const std::uint8_t>(bytes));
    // A cut can lose entities but must not make more of them than the 17 of the whole fixture.
    EXPECT_LE(list.entities().size(), 17u);
    // The result is ignored, since it depends on where the cut fell; the call is there to walk a
    // table built from partial input.
    list.lookup("DL1ABC");
  }
  for (const auto& bytes : testing::hostile_inputs()) {
    const CountryList list = CountryList::parse(std::span<const std::uint8_t>(bytes));
    // These reach different paths through a lookup: a possible exact entry, a short call, a bare
    // letter, a suffix and a prefix before a slash. No result is expected, because random bytes
    // may happen to form an entity.
    for (const char* call : {"K1ABC", "A1A", "K", "K1ABC/P", "A/K1"}) list.lookup(call);
  }
}

}  // namespace
}  // namespace beeplo::callbook
