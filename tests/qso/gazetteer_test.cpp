// The towns of the simulated stations: by the call's area where the areas
// mean regions, never a country or continent, and the real lists of
// hamradio-files drawn as the trainer draws its contacts.
#include "qso/gazetteer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "callbook/sources.h"
#include "qso/contact.h"
#include "qso/contact_stations.h"
#include "qso/words.h"

namespace beeplo::qso {
namespace {

TEST(GazetteerTest, TheAreaIsTheDigitAfterThePrefixOrWhereThePortableSaysTheStationIs) {
  struct Case {
    const char* call;
    char digit;
    char letter;
  };
  const Case cases[] = {
      {"W1AW", '1', 'A'},   {"w1aw/4", '4', 'A'},   {"7K1XYZ", '1', 'X'}, {"VE3/W1AW", '3', 0},
      {"W1AW/VE3", '3', 0}, {"DL1ABC/P", '1', 'A'}, {"LU1HAB", '1', 'H'}, {"9A1A", '1', 'A'},
      {"VK7", '7', 0},      {"RA", 0, 0},
  };
  for (const Case& c : cases) {
    const CallArea area = call_area(c.call);
    EXPECT_EQ(area.digit, c.digit) << c.call;
    EXPECT_EQ(area.letter, c.letter) << c.call;
  }
}

// The states and provinces of the call areas, as the licensing authorities
// define them (a fixture of this test, not the gazetteer's towns).
const std::map<char, std::set<std::string>> us_states = {
    {'1', {"MA", "CT", "RI", "ME", "VT", "NH"}},
    {'2', {"NY", "NJ"}},
    {'3', {"PA", "MD", "DE", "DC"}},
    {'4', {"GA", "FL", "NC", "SC", "TN", "VA", "KY", "AL"}},
    {'5', {"TX", "OK", "LA", "MS", "AR", "NM"}},
    {'6', {"CA"}},
    {'7', {"WA", "OR", "AZ", "UT", "ID", "NV", "MT", "WY"}},
    {'8', {"MI", "OH", "WV"}},
    {'9', {"IL", "IN", "WI"}},
    {'0', {"CO", "MN", "MO", "IA", "NE", "KS", "ND", "SD"}},
};
const std::map<char, std::string> canadian_provinces = {
    {'1', "NS"}, {'2', "QC"}, {'3', "ON"}, {'4', "MB"}, {'5', "SK"},
    {'6', "AB"}, {'7', "BC"}, {'8', "NT"}, {'9', "NB"},
};
// A few towns of each Japanese and Australian area; a town drawn for an
// area must not be one of another area's.
const std::map<char, std::set<std::string>> japanese_towns = {
    {'1', {"TOKYO", "YOKOHAMA", "CHIBA", "SAITAMA", "KAWASAKI", "MITO", "UTSUNOMIYA"}},
    {'2', {"NAGOYA", "SHIZUOKA", "HAMAMATSU", "GIFU", "TSU"}},
    {'3', {"OSAKA", "KYOTO", "KOBE", "NARA", "WAKAYAMA", "OTSU"}},
    {'4', {"HIROSHIMA", "OKAYAMA", "YAMAGUCHI", "MATSUE", "TOTTORI"}},
    {'5', {"MATSUYAMA", "TAKAMATSU", "KOCHI", "TOKUSHIMA"}},
    {'6', {"FUKUOKA", "KUMAMOTO", "KAGOSHIMA", "NAGASAKI", "OITA", "NAHA"}},
    {'7', {"SENDAI", "AOMORI", "MORIOKA", "AKITA", "YAMAGATA", "FUKUSHIMA"}},
    {'8', {"SAPPORO", "ASAHIKAWA", "HAKODATE", "KUSHIRO", "OBIHIRO"}},
    {'9', {"KANAZAWA", "TOYAMA", "FUKUI"}},
    {'0', {"NIIGATA", "NAGANO", "MATSUMOTO"}},
};
const std::map<char, std::set<std::string>> australian_towns = {
    {'1', {"CANBERRA", "QUEANBEYAN"}},
    {'2', {"SYDNEY", "NEWCASTLE", "WOLLONGONG", "DUBBO", "WAGGA WAGGA"}},
    {'3', {"MELBOURNE", "GEELONG", "BALLARAT", "BENDIGO"}},
    {'4', {"BRISBANE", "CAIRNS", "TOWNSVILLE", "TOOWOOMBA", "ROCKHAMPTON"}},
    {'5', {"ADELAIDE", "MOUNT GAMBIER", "WHYALLA"}},
    {'6', {"PERTH", "BUNBURY", "GERALDTON", "KALGOORLIE"}},
    {'7', {"HOBART", "LAUNCESTON", "DEVONPORT"}},
    {'8', {"DARWIN", "ALICE SPRINGS", "KATHERINE"}},
};

// Why a station's town does not fit its call; empty when it does.
std::string misfit(const std::string& call, const std::string& country, const std::string& entry) {
  const char digit = call_area(call).digit;
  const std::size_t comma = entry.find(',');
  const std::string town = entry.substr(0, comma);
  const std::string state = comma == std::string::npos ? "" : entry.substr(comma + 1);
  const auto among = [&](const std::map<char, std::set<std::string>>& table,
                         const std::string& value) -> std::string {
    const auto area = table.find(digit);
    if (area == table.end()) return "";
    if (!area->second.contains(value)) return value + " is not of area " + digit;
    return "";
  };
  if (country == "United States of America") return among(us_states, state);
  if (country == "Canada") {
    // VY and VO name their territories and provinces by the prefix.
    const std::string prefix = call_area(call).part.substr(0, 2);
    const auto province = canadian_provinces.find(digit);
    if (prefix == "VY" || prefix == "VO" || province == canadian_provinces.end()) return "";
    return province->second == state ? "" : state + " is not " + province->second;
  }
  if (country == "Japan") return among(japanese_towns, town);
  if (country == "Australia") return among(australian_towns, town);
  return "";
}

TEST(GazetteerTest, TownsOfTheAreaTheCallNames) {
  struct Case {
    const char* call;
    const char* country;
    std::set<std::string> states;  // of a town "TOWN,ST"; empty: towns instead
    std::set<std::string> towns;
  };
  const Case cases[] = {
      {"W3NIH", "United States of America", {"PA", "MD", "DE", "DC"}, {}},
      {"W6KB", "United States of America", {"CA"}, {}},
      {"W0MN", "United States of America", us_states.at('0'), {}},
      {"W1AW/4", "United States of America", us_states.at('4'), {}},
      {"VE6MX", "Canada", {"AB"}, {}},
      {"VA3ABC", "Canada", {"ON"}, {}},
      {"VY2AB", "Canada", {"PE"}, {}},
      {"VO1AB", "Canada", {"NL"}, {}},
      {"JA7APV", "Japan", {}, japanese_towns.at('7')},
      {"7K4ABC", "Japan", {}, japanese_towns.at('4')},
      {"VK7ABC", "Australia", {}, australian_towns.at('7')},
      {"IZ2EWX", "Italy", {}, {"MILANO", "BERGAMO", "BRESCIA", "COMO", "PAVIA", "VARESE"}},
      {"IV3ABC", "Italy", {}, {"TRIESTE", "UDINE", "PORDENONE", "GORIZIA"}},
      {"PT2ABC", "Brazil", {}, {"BRASILIA"}},
      {"LU1HAB", "Argentina", {}, {"CORDOBA", "RIO CUARTO", "VILLA MARIA"}},
      {"UA0ABC",
       "Asiatic Russia",
       {},
       {"KRASNOYARSK", "IRKUTSK", "VLADIVOSTOK", "KHABAROVSK", "YAKUTSK", "CHITA", "MAGADAN"}},
  };
  for (const Case& c : cases) {
    const Whereabouts where = whereabouts(c.call, c.country);
    ASSERT_FALSE(where.towns.empty()) << c.call;
    EXPECT_FALSE(where.near) << c.call;
    for (const std::string_view entry : where.towns) {
      const std::string text(entry);
      const std::size_t comma = text.find(',');
      if (!c.states.empty()) {
        ASSERT_NE(comma, std::string::npos) << c.call << ": " << text << " without its state";
        EXPECT_TRUE(c.states.contains(text.substr(comma + 1))) << c.call << ": " << text;
      } else {
        EXPECT_TRUE(c.towns.contains(text)) << c.call << ": " << text;
      }
    }
  }
  // No town known: the capital, near it; a country not known: nothing.
  const Whereabouts uruguay = whereabouts("CX2ABC", "Uruguay");
  EXPECT_TRUE(uruguay.near);
  EXPECT_EQ(uruguay.towns, (std::vector<std::string_view>{"MONTEVIDEO"}));
  EXPECT_TRUE(whereabouts("X1ABC", "Atlantis").towns.empty());
}

std::optional<std::string> file_read(const std::string& path, std::size_t bytes_max) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  if (std::filesystem::file_size(path, error) > bytes_max || error) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// 10 000 contacts drawn from the real lists as the trainer draws them: no
// station's town is a country or continent name, every country with a
// thousandth of the call list has towns of its own (not only its capital),
// and the towns of US, Canadian, Japanese and Australian calls are of the
// call's area.
TEST(GazetteerTest, TenThousandContactsOfTheRealListsLiveInTownsOfTheirArea) {
  for (const std::string_view path : {callbook::kCallListPath, callbook::kCountryListPath}) {
    if (!std::filesystem::exists(path)) {
      GTEST_SKIP() << path << " is not installed (Debian package hamradio-files)";
    }
  }
  const callbook::Callbook book = callbook::callbook_load({}, file_read);
  ASSERT_FALSE(book.calls_generated());
  ASSERT_FALSE(book.countries_built_in());
  std::set<std::string> not_towns = {"EUROPE",        "ASIA",          "AFRICA",    "OCEANIA",
                                     "NORTH AMERICA", "SOUTH AMERICA", "ANTARCTICA"};
  for (const callbook::Entity& entity : book.countries().entities()) {
    not_towns.insert(sendable_name(entity.name));
  }
  std::map<std::string, std::size_t> share;
  for (const std::string& call : book.calls().calls) {
    if (const callbook::CallCountry country = book.country(call)) ++share[country.entity->name];
  }
  const std::size_t calls = book.calls().calls.size();
  int checked_areas = 0;
  for (std::uint64_t seed = 1; seed <= 10'000; ++seed) {
    ContactSetup setup;
    setup.operator_call = "W1AW";
    setup.seed = seed;
    setup.stations = contact_stations_draw(book, seed, setup.operator_call);
    const Contact contact(setup);
    for (const Station& s : contact.stations()) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + s.call + " (" + s.country + ") in " +
                   s.location);
      // A call the country list places nowhere (D0IA) claims no town.
      if (s.country.empty()) {
        EXPECT_EQ(s.location, "HOME");
        continue;
      }
      // What follows QTH: a town, or "NR" and the capital (of a city state
      // its own name).
      EXPECT_FALSE(not_towns.contains(s.near ? "NR " + s.location : s.location));
      EXPECT_FALSE(!s.near && not_towns.contains(s.city));
      if (share[s.country] * 1000 >= calls) {
        EXPECT_FALSE(s.near) << "a country with towns";
      }
      const std::string entry = s.location.size() > s.city.size()
                                    ? s.city + "," + s.location.substr(s.city.size() + 1)
                                    : s.city;
      const std::string why = misfit(s.call, s.country, entry);
      EXPECT_EQ(why, "");
      if (s.country == "United States of America" || s.country == "Canada" ||
          s.country == "Japan" || s.country == "Australia") {
        ++checked_areas;
      }
    }
  }
  EXPECT_GT(checked_areas, 8'000) << "the four countries hold about half the call list";
}

}  // namespace
}  // namespace beeplo::qso
