// The contests' rules: WPX prefixes, QSO points, and whole logs scored and
// checked, with the places of a small country list.
#include "contest/model/contests.h"

#include <gtest/gtest.h>

#include "contest/model/log_check.h"

namespace beeplo::contest {
namespace {

// A small cty.dat: the zones of the stations come from here (W6 and VE3
// with zones of their own).
constexpr std::string_view country_file =
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR;\n"
    "England:                  14:  27:  EU:   52.77:     1.47:     0.0:  G:\n"
    "    2E,G,M;\n"
    "Netherlands:              14:  27:  EU:   52.28:    -5.47:    -1.0:  PA:\n"
    "    PA,PB,PC,PD,PE,PF,PG,PH,PI;\n"
    "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\n"
    "    JA,JE,JF,JG,JH,JI,JJ,JK,JL,JM,JN,JO,JP,JQ,JR,JS,7J,7K,7L,7M,7N,8J;\n"
    "Canada:                    5:   9:  NA:   44.35:    78.75:     5.0:  VE:\n"
    "    VA,VE,VE3(4)[4],VY;\n"
    "United States:             5:   8:  NA:   37.53:    91.67:     5.0:  K:\n"
    "    K,N,W,W6(3)[6],K6(3)[6];\n"
    "Mexico:                    6:  10:  NA:   21.32:   100.23:     6.0:  XE:\n"
    "    4A,XE,XF;\n";

PlaceOf place_of_list() {
  static const callbook::CountryList list = callbook::CountryList::parse(country_file);
  return [](std::string_view call) -> std::optional<Place> {
    const callbook::CallCountry country = list.lookup(call);
    if (!country) return std::nullopt;
    return Place{country.entity->name, country.continent, country.cq_zone};
  };
}

Scoring scoring_of(ContestKind kind, std::string_view my_call) {
  const PlaceOf places = place_of_list();
  return {kind, places(my_call), places};
}

TEST(ContestsTest, WpxPrefixesByTheRules) {
  const struct {
    const char* call;
    const char* prefix;
  } cases[] = {
      {"N8BJQ", "N8"},      {"HG19ABC", "HG19"},  {"OE25A", "OE25"},
      {"2E0ABC", "2E0"},    {"3DA0XY", "3DA0"},   {"S52ZW", "S52"},
      {"XEFTJW", "XE0"},    {"K1ABC/P", "K1"},    {"DL1ABC/MM", "DL1"},
      {"W1AW/QRP", "W1"},   {"K1ABC/4", "K4"},    {"HG19ABC/3", "HG3"},
      {"PA/N8BJQ", "PA0"},  {"N8BJQ/KH9", "KH9"}, {"VP2E/K1ABC", "VP2"},
      {"JA1/K1ABC", "JA1"}, {"K1ABC/W8/P", "W8"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(wpx_prefix(c.call), c.prefix) << c.call;
}

TEST(ContestsTest, QsoPointsByContinentAndCountry) {
  const PlaceOf places = place_of_list();
  const struct {
    const char* mine;
    const char* theirs;
    int wpx;
    int cqww;
  } cases[] = {
      {"DL1ABC", "DL2XYZ", 1, 0},  // one's own country
      {"DL1ABC", "G4ABC", 1, 1},   // another country of the continent
      {"K1ABC", "VE3ZZ", 2, 2},    // two North American countries
      {"K1ABC", "W6XX", 1, 0},     // the same country, another zone
      {"DL1ABC", "JA1ZZZ", 3, 3},  // another continent
      {"DL1ABC", "ZZ9ZZZ", 3, 3},  // a place the list does not know
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qso_points(ContestKind::wpx, places(c.mine), places(c.theirs)), c.wpx) << c.theirs;
    EXPECT_EQ(qso_points(ContestKind::cqww, places(c.mine), places(c.theirs)), c.cqww) << c.theirs;
    EXPECT_EQ(qso_points(ContestKind::serial, places(c.mine), places(c.theirs)), 1);
  }
}

Station station(const char* call, int nr) {
  Station s;
  s.call = call;
  s.report_text = "5NN";
  s.nr = nr;
  s.logged_us = true;
  return s;
}

LogEntry entry(const char* call, int nr) {
  LogEntry e;
  e.call = call;
  e.exchange_text = "599 " + std::to_string(nr);
  e.exchange = parse_exchange(e.exchange_text);
  return e;
}

// Whole logs, every QSO good, scored by hand:
//   WPX from DL1ABC: K1ABC 3 (K1), DL2XYZ 1 (DL2), G4ABC 1 (G4), K1XYZ 3 (K1
//   again), JA1ZZZ/3 3 (JA3), PA/K1ABC 1 (PA0), XEFTJW 3 (XE0):
//   15 points x 6 prefixes = 90.
//   CQ WW from K1ABC (zone 5): VE3ZZ 2 (zone 4, Canada), W6XX 0 (zone 3,
//   United States), DL1ABC 3 (zone 14, Germany), G4ABC 3 (England),
//   JA1ZZZ 3 (zone 25, Japan), W1AW 0 (zone 5): 11 points x (5 zones + 5
//   countries) = 110.
TEST(ContestsTest, WholeLogsScoreTheirPointsTimesTheirMultipliers) {
  struct Case {
    ContestKind kind;
    const char* my_call;
    std::vector<std::pair<const char*, int>> qsos;  // call, exchange number
    int points;
    int multipliers;
    int score;
    std::vector<std::string> new_multipliers;
  };
  const std::vector<Case> cases = {
      {ContestKind::wpx,
       "DL1ABC",
       {{"K1ABC", 1},
        {"DL2XYZ", 2},
        {"G4ABC", 3},
        {"K1XYZ", 4},
        {"JA1ZZZ/3", 5},
        {"PA/K1ABC", 6},
        {"XEFTJW", 7}},
       15,
       6,
       90,
       {"K1", "DL2", "G4", "", "JA3", "PA0", "XE0"}},
      {ContestKind::cqww,
       "K1ABC",
       {{"VE3ZZ", 4}, {"W6XX", 3}, {"DL1ABC", 14}, {"G4ABC", 14}, {"JA1ZZZ", 25}, {"W1AW", 5}},
       11,
       10,
       110,
       {"zone 4, Canada", "zone 3, United States", "zone 14, Fed. Rep. of Germany", "England",
        "zone 25, Japan", "zone 5"}},
      {ContestKind::serial, "DL1ABC", {{"K1ABC", 1}, {"DL2XYZ", 2}}, 2, 0, 2, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(contest_name(c.kind));
    std::vector<Station> stations;
    std::vector<LogEntry> log;
    for (const auto& [call, nr] : c.qsos) {
      stations.push_back(station(call, nr));
      log.push_back(entry(call, nr));
    }
    const Scoring scoring = scoring_of(c.kind, c.my_call);
    const RunCheck check = check_log(log, stations, 10, scoring);
    EXPECT_EQ(check.good, static_cast<int>(log.size()));
    EXPECT_EQ(check.qso_points, c.points);
    EXPECT_EQ(check.multipliers, c.multipliers);
    EXPECT_EQ(check.penalty, 0);
    EXPECT_EQ(check.score, c.score);
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(check.qsos[i].new_multipliers, c.new_multipliers[i]) << log[i].call;
    }
    // Live, before the check, the same: every QSO is good.
    const ContestScore claimed = claimed_score(log, scoring);
    EXPECT_EQ(claimed.qsos, static_cast<int>(log.size()));
    EXPECT_EQ(claimed.points, c.points);
    EXPECT_EQ(claimed.multipliers, c.multipliers);
    EXPECT_EQ(claimed.score, c.score);
  }
}

// The checked log's penalties: busted, NIL, wrong-exchange and duplicate
// QSOs are removed with their points and multipliers; a busted call costs
// its points once more (in the serial contest a busted call and a NIL cost
// a point each).
TEST(ContestsTest, PenaltiesRemoveBadQsosAndABustedCallCostsItsPointsAgain) {
  struct Case {
    ContestKind kind;
    int qso_points;
    int penalty;
    int multipliers;
    int score;
    const char* how;
  };
  // From DL1ABC: K1ABC good (3, K1 / zone 5, United States), G4ABC good
  // (1, G4 / England; zone 14 is Germany's too but DL is not worked),
  // JA1ZZX busted (3 more off), VE3NIL not in its log, DL2XYZ wrong
  // exchange, K1ABC again a duplicate.
  const Case cases[] = {
      {ContestKind::wpx, 4, 3, 2, 2, "Score 2 = (4 points - 3 for busted) x 2 mult."},
      {ContestKind::cqww, 4, 3, 4, 4, "Score 4 = (4 points - 3 for busted) x 4 mult."},
      {ContestKind::serial, 2, 2, 0, 0, "Score 0 = 2 points - 2 for busted and NIL"},
  };
  std::vector<Station> stations = {station("K1ABC", 1), station("G4ABC", 2), station("JA1ZZZ", 3),
                                   station("VE3NIL", 4), station("DL2XYZ", 5)};
  stations[3].logged_us = false;
  const std::vector<LogEntry> log = {entry("K1ABC", 1),  entry("G4ABC", 2),  entry("JA1ZZX", 3),
                                     entry("VE3NIL", 4), entry("DL2XYZ", 6), entry("K1ABC", 7)};
  for (const Case& c : cases) {
    SCOPED_TRACE(contest_name(c.kind));
    const RunCheck check = check_log(log, stations, 10, scoring_of(c.kind, "DL1ABC"));
    EXPECT_EQ(check.good, 2);
    EXPECT_EQ(check.qso_points, c.qso_points);
    EXPECT_EQ(check.penalty, c.penalty);
    EXPECT_EQ(check.multipliers, c.multipliers);
    EXPECT_EQ(check.score, c.score);
    EXPECT_EQ(check.how, c.how);
    for (const std::size_t bad : {2U, 3U, 4U, 5U}) EXPECT_EQ(check.qsos[bad].points, 0) << bad;
  }
}

// The zone CQ WW sends: the one set (a US call in zone 3 where its country
// says 5), else the country's, else none (the screen asks then).
TEST(ContestsTest, TheOperatorsZoneIsTheOneSetElseHisCountrys) {
  const Place usa{"United States", callbook::Continent::north_america, 5};
  const Place no_zone{"Nowhere", callbook::Continent::europe, 0};
  const struct {
    int set;
    std::optional<Place> place;
    int zone;
  } cases[] = {
      {0, usa, 5},     {3, usa, 3},           {40, std::nullopt, 40}, {0, std::nullopt, 0},
      {0, no_zone, 0}, {41, std::nullopt, 0}, {-1, usa, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(operator_zone(c.set, c.place), c.zone) << c.set << (c.place ? " with a place" : "");
  }
}

TEST(ContestsTest, TheSettingsWordsOfTheContests) {
  for (const ContestKind kind : {ContestKind::serial, ContestKind::wpx, ContestKind::cqww}) {
    EXPECT_EQ(contest_from_key(contest_key(kind)), kind);
  }
  EXPECT_EQ(contest_from_key("WPX"), ContestKind::wpx);
  EXPECT_EQ(contest_from_key("arrl"), std::nullopt);
}

}  // namespace
}  // namespace beeplo::contest
