// The contests the Pile-Up runs, and how each scores a log.
//
//   RST + serial  the exchange is 5NN and a serial number; each QSO is a
//                 point, there are no multipliers.
//   CQ WPX        5NN and a serial. QSO points (the run is on 20 m, a high
//                 band): 3 with another continent, 1 with another country
//                 of one's own continent (2 between two North American
//                 countries), 1 with one's own country. Multipliers: each
//                 prefix once (wpx_prefix).
//   CQ WW         5NN and the CQ zone (from the country list). QSO points:
//                 3 with another continent, 1 with another country of one's
//                 own continent (2 between two North American countries),
//                 0 with one's own country. Multipliers: each CQ zone and
//                 each country once on the band (one band here).
// The score is the QSO points times the multipliers (the serial contest:
// the points alone).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "callbook/country_list.h"

namespace beeplo::contest {

enum class ContestKind { serial, wpx, cqww };

// "RST + serial", "CQ WPX", "CQ WW"; the settings file's word: "serial",
// "wpx", "cqww" (read in either case).
std::string_view contest_name(ContestKind kind);
std::string_view contest_key(ContestKind kind);
std::optional<ContestKind> contest_from_key(std::string_view key);

// Where a station is, as the country list tells it.
struct Place {
  std::string country;
  callbook::Continent continent = callbook::Continent::europe;
  int cq_zone = 0;

  bool operator==(const Place&) const = default;
};
// CQ zones are 1 to 40.
inline constexpr int max_cq_zone = 40;
// The operator's CQ zone: `set` (the setting) when it is one, else that of
// his call's place; 0 when neither is known (CQ WW cannot be run so).
int operator_zone(int set, const std::optional<Place>& place);

// The place of a call; nothing when the list does not know it.
using PlaceOf = std::function<std::optional<Place>(std::string_view call)>;

// The prefix of a call by the WPX rules: the letters and digits up to the
// last digit of the call's first part ("N8BJQ": N8, "HG19ABC": HG19,
// "OE25A": OE25); a call without a digit gets 0 after its first two
// letters ("XEFTJW": XE0). A portable designator becomes the prefix: a
// digit alone changes the call area ("K1ABC/4": K4), other designators
// stand for themselves, with 0 after their letters when they have no digit
// ("PA/N8BJQ": PA0, "N8BJQ/KH9": KH9). /P, /M, /MM, /AM, /QRP and the
// licence classes /A, /E, /J count for nothing. Empty for no call.
std::string wpx_prefix(std::string_view call);

// The QSO points of a QSO between `mine` and `theirs`; an unknown place on
// either side counts as another continent's (3).
int qso_points(ContestKind kind, const std::optional<Place>& mine,
               const std::optional<Place>& theirs);

}  // namespace beeplo::contest
