/*
 * Draws a made-up station for a contact: the operator's name, the place, the gear, the power and
 * the weather. station_draw first finds the country's entry in the countries table, or a
 * substitute by continent, and that entry steers the choice of name, the season, the temperature
 * unit and, if the identity brings no offset, the local hour; towns come from the gazetteer. All
 * chance goes through the Random passed in, so the order of the draws is part of the result: a
 * draw added, dropped or moved changes what a given seed yields from there on. station_words lists
 * the names, rigs and antennas that can come out.
 */
#include "qso/station.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "qso/gazetteer.h"
#include "qso/words.h"

namespace beeplo::qso {

namespace {

using Names = std::span<const std::string_view>;

// ---- Names, by the languages of the countries --------------------------------

constexpr std::string_view english_names[] = {
    "BOB",   "JIM",  "JOHN",  "MIKE",   "DAVE",  "TOM",   "BILL", "STEVE", "DAN",   "GARY", "RON",
    "DON",   "KEN",  "PAUL",  "MARK",   "JOE",   "RICK",  "ED",   "AL",    "TED",   "IAN",  "NIGEL",
    "COLIN", "ALAN", "KEITH", "GRAHAM", "DEREK", "ROGER", "NEIL", "PETE",  "CHRIS", "SUE",  "MARY"};
// Umlauts are spelled out with an E, as in JUERGEN and JOERG, so that plain letters are enough.
constexpr std::string_view german_names[] = {
    "HANS",  "PETER", "KLAUS",  "UWE",  "JUERGEN", "WOLF", "DIETER", "FRANK", "RALF",
    "JOERG", "ANDI",  "THOMAS", "KARL", "HEINZ",   "GERD", "HORST",  "BERND", "ANKE"};
constexpr std::string_view french_names[] = {"JEAN",     "PIERRE",  "MICHEL",  "ALAIN",
                                             "PHILIPPE", "PATRICK", "BERNARD", "DANIEL",
                                             "GERARD",   "LUC",     "ERIC",    "MARIE"};
constexpr std::string_view italian_names[] = {"MARCO",   "GIUSEPPE", "LUCA",   "PAOLO",
                                              "FRANCO",  "MARIO",    "GIANNI", "SERGIO",
                                              "ROBERTO", "ANDREA",   "ENZO",   "PINO"};
constexpr std::string_view spanish_names[] = {"JOSE",    "JUAN",   "CARLOS", "LUIS",
                                              "ANTONIO", "MANUEL", "PACO",   "MIGUEL",
                                              "JAVIER",  "PEDRO",  "JORGE",  "RAUL"};
constexpr std::string_view portuguese_names[] = {"JOAO",   "PAULO", "CARLOS",  "JOSE",   "LUIZ",
                                                 "MARCOS", "RUI",   "ANTONIO", "SERGIO", "NUNO"};
constexpr std::string_view russian_names[] = {"SERGEY",  "ALEX", "IGOR",   "VLAD",
                                              "YURI",    "OLEG", "ANDREY", "VIKTOR",
                                              "NIKOLAY", "DIMA", "SASHA",  "VALERY"};
constexpr std::string_view japanese_names[] = {"TAKA", "HIRO",  "KEN",  "YOSHI", "SHIGE",
                                               "MASA", "AKIRA", "KAZU", "TOSHI", "NOBU"};
constexpr std::string_view dutch_names[] = {"JAN",  "PIET",   "KEES", "HENK", "WIM",
                                            "JOOP", "GERRIT", "BERT", "RUUD", "LUC"};
constexpr std::string_view polish_names[] = {"JANEK",     "ADAM",    "MAREK",  "TOMEK", "PIOTR",
                                             "KRZYSZTOF", "ANDRZEJ", "WOJTEK", "JACEK"};
constexpr std::string_view nordic_names[] = {"LARS", "ERIK",  "OLA",   "BENGT", "PER",   "JUKKA",
                                             "KARI", "MATTI", "SOREN", "OLE",   "NIELS", "STIG"};
constexpr std::string_view czech_names[] = {"JAN",   "PETR",  "KAREL", "JIRI",
                                            "PAVEL", "MILAN", "JOSEF", "LADA"};
constexpr std::string_view hungarian_names[] = {"LACI",   "ZOLI",   "GABOR",  "PETER",
                                                "ISTVAN", "JOZSEF", "ATTILA", "TIBOR"};
constexpr std::string_view balkan_names[] = {"IVAN",    "MARKO", "ZORAN",  "DRAGAN",
                                             "GORAN",   "TOMO",  "GEORGI", "PETAR",
                                             "DIMITAR", "MIHAI", "RADU",   "ION"};
constexpr std::string_view greek_names[] = {"NIKOS",  "GIORGOS",  "KOSTAS",
                                            "YANNIS", "DIMITRIS", "SPIROS"};
constexpr std::string_view chinese_names[] = {"WANG", "LI",   "ZHANG", "LIU",
                                              "CHEN", "YANG", "ZHAO",  "HUANG"};
constexpr std::string_view indian_names[] = {"RAJ",  "AMIT",  "SURESH", "RAVI",
                                             "ANIL", "VIJAY", "PRAKASH"};
constexpr std::string_view other_names[] = {"ALEX", "PETER", "MIKE", "DAVID", "TONY", "SAM",
                                            "MAX",  "PAUL",  "DAN",  "ALI",   "OMAR", "LEE"};

// ---- Countries ---------------------------------------------------------------

enum class Climate { polar, cold, temperate, warm, tropical };

// What a country contributes to a station. people points into the name arrays above, which last
// for the whole run, so a Country can be copied and returned freely.
struct Country {
  std::string_view names;  // the country list's name and other spellings, '|' between them
  Names people;
  Climate climate;
  bool south;      // southern hemisphere: summer in January
  // Whole hours only, used when the identity brings no offset of its own; India's half hour is
  // cut, leaving 5.
  int utc_offset;  // hours, the country's usual time
  bool fahrenheit;
};

// country_of takes the first entry with a matching spelling. Each spelling between the bars is
// compared whole, so a country known under another name needs that name added here, or it falls to
// its continent's entry.
const Country countries[] = {
    {"United States of America|United States|USA", english_names, Climate::temperate, false, -6,
     true},
    {"Alaska", english_names, Climate::cold, false, -9, true},
    {"Hawaii", english_names, Climate::tropical, false, -10, true},
    {"Canada", english_names, Climate::cold, false, -6, false},
    {"England", english_names, Climate::temperate, false, 0, false},
    {"Scotland", english_names, Climate::temperate, false, 0, false},
    {"Wales", english_names, Climate::temperate, false, 0, false},
    {"Northern Ireland", english_names, Climate::temperate, false, 0, false},
    {"Ireland", english_names, Climate::temperate, false, 0, false},
    {"Australia", english_names, Climate::warm, true, 10, false},
    {"New Zealand", english_names, Climate::temperate, true, 12, false},
    {"South Africa", english_names, Climate::warm, true, 2, false},
    {"Fed. Rep. of Germany|Germany", german_names, Climate::temperate, false, 1, false},
    {"Austria", german_names, Climate::temperate, false, 1, false},
    {"Switzerland", german_names, Climate::temperate, false, 1, false},
    {"France", french_names, Climate::temperate, false, 1, false},
    {"Belgium", dutch_names, Climate::temperate, false, 1, false},
    {"Netherlands", dutch_names, Climate::temperate, false, 1, false},
    {"Italy", italian_names, Climate::warm, false, 1, false},
    {"Sicily", italian_names, Climate::warm, false, 1, false},
    {"Sardinia", italian_names, Climate::warm, false, 1, false},
    {"Spain", spanish_names, Climate::warm, false, 1, false},
    {"Portugal", portuguese_names, Climate::warm, false, 0, false},
    {"Brazil", portuguese_names, Climate::tropical, true, -3, false},
    {"Argentina", spanish_names, Climate::temperate, true, -3, false},
    {"Chile", spanish_names, Climate::temperate, true, -4, false},
    {"Mexico", spanish_names, Climate::warm, false, -6, false},
    {"European Russia|Russia", russian_names, Climate::cold, false, 3, false},
    {"Asiatic Russia", russian_names, Climate::cold, false, 7, false},
    {"Kaliningrad", russian_names, Climate::temperate, false, 2, false},
    {"Ukraine", russian_names, Climate::temperate, false, 2, false},
    {"Belarus", russian_names, Climate::cold, false, 3, false},
    {"Kazakhstan", russian_names, Climate::cold, false, 5, false},
    {"Japan", japanese_names, Climate::temperate, false, 9, false},
    {"China", chinese_names, Climate::temperate, false, 8, false},
    {"India", indian_names, Climate::tropical, false, 5, false},
    {"Poland", polish_names, Climate::temperate, false, 1, false},
    {"Czech Republic|Czechia", czech_names, Climate::temperate, false, 1, false},
    {"Slovak Republic|Slovakia", czech_names, Climate::temperate, false, 1, false},
    {"Hungary", hungarian_names, Climate::temperate, false, 1, false},
    {"Sweden", nordic_names, Climate::cold, false, 1, false},
    {"Norway", nordic_names, Climate::cold, false, 1, false},
    {"Finland", nordic_names, Climate::cold, false, 2, false},
    {"Denmark", nordic_names, Climate::temperate, false, 1, false},
    {"Iceland", nordic_names, Climate::cold, false, 0, false},
    {"Greece", greek_names, Climate::warm, false, 2, false},
    {"Romania", balkan_names, Climate::temperate, false, 2, false},
    {"Bulgaria", balkan_names, Climate::temperate, false, 2, false},
    {"Croatia", balkan_names, Climate::temperate, false, 1, false},
    {"Serbia", balkan_names, Climate::temperate, false, 1, false},
    {"Slovenia", balkan_names, Climate::temperate, false, 1, false},
    {"Antarctica", other_names, Climate::polar, true, 0, false},
};

// What a continent's countries have in common, for a country not listed.
Country continent_country(std::string_view continent) {
  // The names stay empty, as these entries are reached by continent and never compared. A country
  // of NA that is not listed gets Celsius and UTC-6, for example; an unknown or empty continent
  // ends at the last line with UTC and other_names.
  if (continent == "EU") return {"", other_names, Climate::temperate, false, 1, false};
  if (continent == "NA") return {"", english_names, Climate::temperate, false, -6, false};
  if (continent == "SA") return {"", spanish_names, Climate::tropical, true, -3, false};
  if (continent == "AS") return {"", other_names, Climate::temperate, false, 7, false};
  if (continent == "AF") return {"", other_names, Climate::tropical, false, 2, false};
  if (continent == "OC") return {"", english_names, Climate::tropical, true, 10, false};
  if (continent == "AN") return {"", other_names, Climate::polar, true, 0, false};
  return {"", other_names, Climate::temperate, false, 0, false};
}

Country country_of(std::string_view country, std::string_view continent) {
  // Both sides go through comparable, so they are matched in the same form.
  const std::string wanted = comparable(country);
  for (const Country& c : countries) {
    std::size_t start = 0;
    // Walks the spellings between the bars: for "Fed. Rep. of Germany|Germany" the first ends at
    // 20, the next runs from 21 to 28, and start = 29 then lies past the size and ends the loop.
    while (start <= c.names.size()) {
      std::size_t end = c.names.find('|', start);
      if (end == std::string_view::npos) end = c.names.size();
      if (comparable(c.names.substr(start, end - start)) == wanted) return c;
      start = end + 1;
    }
  }
  return continent_country(continent);
}

// ---- Rigs and antennas -----------------------------------------------------------

struct Rig {
  std::string_view name;
  // Decides in station_draw between the low powers (15 W or less) and the table for bigger rigs;
  // there it is no upper limit.
  int max_power_w;
};

constexpr Rig rigs[] = {
    {"IC7300", 100}, {"IC7610", 100},   {"IC718", 100},   {"IC7100", 100}, {"IC705", 10},
    {"FT991A", 100}, {"FTDX10", 100},   {"FTDX101", 100}, {"FT710", 100},  {"FT891", 100},
    {"FT817", 5},    {"FT818", 6},      {"K3", 100},      {"K4", 100},     {"KX2", 10},
    {"KX3", 15},     {"K2", 15},        {"TS590", 100},   {"TS890", 100},  {"TS480", 100},
    {"TS2000", 100}, {"FLEX6600", 100}, {"HOMEBREW", 5},  {"QCX", 5},
};

constexpr std::string_view antennas[] = {"DIPOLE",   "INV V",      "G5RV",      "EFHW",
                                         "VERTICAL", "GP",         "3 EL YAGI", "2 EL YAGI",
                                         "HEXBEAM",  "DELTA LOOP", "WINDOM",    "LONG WIRE",
                                         "QUAD",     "SPIDERBEAM", "MAG LOOP"};

// ---- The season ---------------------------------------------------------------

// The mean temperature in Celsius of a climate in a month.
double season_temperature(Climate climate, bool south, int month) {
  // annual is the mean over the year and swing the most a month departs from it, both in Celsius.
  struct Range {
    double annual;
    double swing;
  };
  Range range{10, 9};
  switch (climate) {
    case Climate::polar:
      range = {-12, 14};
      break;
    case Climate::cold:
      range = {0, 16};
      break;
    case Climate::temperate:
      range = {10, 9};
      break;
    case Climate::warm:
      range = {17, 8};
      break;
    case Climate::tropical:
      range = {27, 2};
      break;
  }
  const int warmest = south ? 1 : 7;
  // A cosine over twelve months with its peak in the warmest one: temperate in the north gives 10
  // + 9 = 19 in July, 10 in April and 10 - 9 = 1 in January. In the south the peak moves to
  // January.
  const double angle = 2.0 * 3.14159265358979 * (month - warmest) / 12.0;
  return range.annual + range.swing * std::cos(angle);
}

std::string weather_draw(int celsius, int local_hour, Random& rng) {
  const bool day = local_hour >= 7 && local_hour < 19;
  const std::string_view fair = day ? "SUNNY" : "CLEAR";
  // At 1 degree or below the list has snow and no rain, above it rain and no snow. The weights
  // follow the order of the list and add up to 100, so they read as percent.
  if (celsius <= 1) {
    const std::string_view cold[] = {"SNOW", "CLOUDY", fair, "FOG"};
    return std::string(cold[rng.weighted({30, 30, 25, 15})]);
  }
  const std::string_view mild[] = {fair, "CLOUDY", "RAIN", "WINDY", "FOG"};
  return std::string(mild[rng.weighted({35, 30, 20, 10, 5})]);
}

}  // namespace

// The views point into the constant tables of this file, so they stay valid after the return.
// Towns are not among them, as they come from the gazetteer.
std::vector<std::string_view> station_words() {
  // The names of every country's people (and those of the continents'
  // other countries), each list once.
  std::vector<const std::string_view*> lists;
  std::vector<std::string_view> words;
  const auto add = [&](Names people) {
    // Lists are told apart by address, since many countries share one; a name that stands in two
    // lists, such as KEN, still comes out twice.
    if (std::find(lists.begin(), lists.end(), people.data()) != lists.end()) return;
    lists.push_back(people.data());
    words.insert(words.end(), people.begin(), people.end());
  };
  for (const Country& country : countries) add(country.people);
  // The empty string reaches the last, general entry of continent_country.
  for (const std::string_view continent : {"EU", "NA", "SA", "AS", "AF", "OC", "AN", ""}) {
    add(continent_country(continent).people);
  }
  for (const Rig& rig : rigs) words.push_back(rig.name);
  words.insert(words.end(), std::begin(antennas), std::end(antennas));
  return words;
}

// The hours split at 4, 12 and 18, and the night belongs to the evening: 3 gives GE, 4 gives GM.
std::string greeting_of_hour(int local_hour) {
  if (local_hour >= 4 && local_hour < 12) return "GM";
  if (local_hour >= 12 && local_hour < 18) return "GA";
  return "GE";
}

std::string power_text(int power_w) {
  // Only whole kilowatts are shortened: 1000 gives 1KW, 1500 stays 1500W.
  if (power_w >= 1000 && power_w % 1000 == 0) return std::to_string(power_w / 1000) + "KW";
  return std::to_string(power_w) + "W";
}

Station station_draw(const StationIdentity& identity, const ContactTime& time, Random& rng) {
  const Country country = country_of(identity.country, identity.continent);
  Station s;
  s.call = call_text(identity.call);
  s.country = identity.country;
  s.continent = identity.continent;
  s.name = std::string(rng.pick(country.people));

  const Whereabouts where = whereabouts(identity.call, identity.country);
  if (where.towns.empty()) {
    // A country the gazetteer does not know: no town is claimed.
    s.city = s.location = "HOME";
  } else {
    // An entry is a town, or a town with something more after a comma. "A,B" gives the city A and
    // the location "A B"; without a comma both are the whole entry.
    const std::string_view entry = rng.pick(where.towns);
    const std::size_t comma = entry.find(',');
    s.city = std::string(entry.substr(0, comma));
    s.location = comma == std::string_view::npos
                     ? s.city
                     : s.city + " " + std::string(entry.substr(comma + 1));
    s.near = where.near;
  }

  const Rig& rig = rng.pick(rigs);
  s.rig = std::string(rig.name);
  if (rig.max_power_w <= 15) {
    // For a 10 W rig this is 10, 5 or 3; for a 5 W rig the 5 holds two of the three places.
    const int powers[] = {rig.max_power_w, 5, 3};
    s.power_w = rng.pick(powers);
  } else {
    // Every rig on this branch is listed with 100 W, yet 400, 500 and 1000 can come up. The
    // weights match the powers by position and add up to 100: 100 W has 55 of them.
    const int powers[] = {100, 50, 5, 400, 500, 1000};
    s.power_w = powers[rng.weighted({55, 12, 5, 10, 10, 8})];
  }
  s.antenna = std::string(rng.pick(antennas));

  // A month or an hour out of range is replaced by June or noon, so that the season and the clock
  // below have usable input.
  const int month = time.month >= 1 && time.month <= 12 ? time.month : 6;
  const int utc_hour = time.utc_hour >= 0 && time.utc_hour <= 23 ? time.utc_hour : 12;
  // A half-hour offset counts from the hour it begins in.
  const int offset =
      identity.utc_offset_h
          ? static_cast<int>(std::floor(std::clamp(*identity.utc_offset_h, -14.0, 14.0)))
          : country.utc_offset;
  // The remainder keeps its sign in C++, so 24 is added before the second one: 2 UTC at offset -6
  // gives -4, then 20. The floor above takes -3.5 to -4 and 5.5 to 5.
  s.local_hour = ((utc_hour + offset) % 24 + 24) % 24;
  double celsius = season_temperature(country.climate, country.south, month);
  // Afternoons are 3 degrees warmer and the hours before 7 are 3 colder than the month's mean.
  if (s.local_hour >= 12 && s.local_hour < 18) celsius += 3;
  if (s.local_hour < 7) celsius -= 3;
  // January at 14 h in Germany: 1 + 3 = 4, which the draw spreads over 1 to 7 degrees.
  // weather_draw takes this final figure, so that sky and temperature agree.
  const int temperature = static_cast<int>(std::lround(celsius)) + rng.between(-3, 3);
  s.weather = weather_draw(temperature, s.local_hour, rng);
  // Converted only now, because weather_draw compares in Celsius; 22 C becomes 71.6 and is rounded
  // to 72 F.
  if (country.fahrenheit) {
    s.temperature = static_cast<int>(std::lround(temperature * 9.0 / 5.0 + 32.0));
    s.temperature_unit = 'F';
  } else {
    s.temperature = temperature;
    s.temperature_unit = 'C';
  }

  s.years_on_air = rng.between(2, 55);
  const int reports[] = {599, 579, 589, 569, 559, 449, 459};
  // Weights by position again, out of 100: 599 has 40, 449 only 4.
  s.report = reports[rng.weighted({40, 20, 15, 8, 8, 4, 5})];
  s.cut_numbers = rng.chance_percent(40);
  return s;
}

}  // namespace beeplo::qso
