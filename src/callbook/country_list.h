// The country list and the callsign → country lookup, in the format of
// cty.dat of Debian's hamradio-files (the "big" country file).
//
// The file is a run of entities. Each starts with a header line of eight
// fields, each ended by ':':
//   name: CQ zone: ITU zone: continent: latitude: longitude: UTC offset: primary prefix:
// then the entity's aliases, separated by ',' and ended by ';', over one or
// more lines. An alias is a prefix (every call that begins with it) or, after
// '=', one exact call. It may carry overrides of the entity's values, in any
// order: (CQ zone) [ITU zone] <latitude/longitude> {continent} ~UTC offset~.
// A primary prefix starting with '*' marks an entity that only some award
// lists count (it is kept, marked `some_award_lists_only`). The file gives
// longitude positive to the west and the UTC offset as the hours from local
// time to UTC; the list turns both to the usual signs (east positive, local
// time = UTC + offset).
//
// The reader takes any bytes of any length, never reads past them, and takes
// time in proportion to their length (times a logarithm for sorting). An
// entity whose header does not parse (fields missing or out of range: CQ
// zones 1-40, ITU zones 1-90, continents AF AN AS EU NA OC SA, a name of
// printable characters) is skipped with its aliases, and so is one that is not
// ended by ';' before the next header or the end; text between entities that
// is no header counts as one skipped entity. A bad alias (a character other
// than A-Z 0-9 '/', longer than kCallLengthMax, a malformed or out-of-range
// override) is skipped alone, as is an alias already given (the first one
// counts). The file gives the calls of places that only some lists count
// (the Vienna International Centre, Shetland) under the marked entity and
// under its country too: there the marked entity counts, as a longer prefix
// of it would, and the other is no repeat.
//
// The lookup of a call (upper or lower case) follows these rules, in order:
//  1. The whole call as an exact call ("=3D2AG/P" finds 3D2AG/P).
//  2. Trailing parts without a digit are indicators and dropped: /P, /M,
//     /QRP, /A, /LH, ...; /MM and /AM among them mean maritime and
//     aeronautical mobile, which have no country. What remains is tried as
//     an exact call again (K1ABC/P finds =K1ABC).
//  3. One part: the longest prefix of it (K1ABC: K).
//  4. Two parts (further parts are ignored):
//     - the second a single digit: the call's area digit is that digit
//       (K1ABC/4 is looked up as K4ABC, UA3ABC/9 as UA9ABC); when that finds
//       nothing, the call's own country;
//     - otherwise one part is the home call and the other the place: the
//       place is the part that does not look like a call (a digit followed
//       by a letter: DL/K1ABC, K1ABC/KH6, JA1/K1ABC), or, when both or none
//       look like one, the shorter part, the first on a tie (VP2E/K1ABC).
//       The place's longest prefix is the country.
// Every step is a binary search in sorted tables (a prefix lookup tries each
// prefix length the list has): no scan over the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace beeplo::callbook {

enum class Continent : std::uint8_t {
  africa,
  antarctica,
  asia,
  europe,
  north_america,
  oceania,
  south_america
};

// "AF", "AN", "AS", "EU", "NA", "OC", "SA".
std::string_view continent_abbreviation(Continent continent);
std::optional<Continent> continent_from_abbreviation(std::string_view text);

struct Entity {
  std::string name;
  std::string primary_prefix;  // without the '*'
  bool some_award_lists_only = false;
  Continent continent = Continent::europe;
  int cq_zone = 0;
  int itu_zone = 0;
  double latitude_deg = 0;   // north positive
  double longitude_deg = 0;  // east positive
  double utc_offset_h = 0;   // local time = UTC + offset
};

enum class LookupOutcome : std::uint8_t {
  found,
  maritime_mobile,
  aeronautical_mobile,
  unknown,  // no prefix of the list fits, or not a call
};

// An entity with the overrides of the alias that matched.
struct CallCountry {
  LookupOutcome outcome = LookupOutcome::unknown;
  const Entity* entity = nullptr;  // into the list; set when found
  Continent continent = Continent::europe;
  int cq_zone = 0;
  int itu_zone = 0;
  double latitude_deg = 0;
  double longitude_deg = 0;
  double utc_offset_h = 0;
  bool exact_call = false;  // an exact-call entry matched

  explicit operator bool() const { return outcome == LookupOutcome::found; }
};

class CountryList {
 public:
  static CountryList parse(std::string_view bytes);
  static CountryList parse(std::span<const std::uint8_t> bytes);

  CallCountry lookup(std::string_view call) const;

  const std::vector<Entity>& entities() const { return entities_; }
  std::size_t prefix_count() const { return prefixes_.size(); }
  std::size_t exact_call_count() const { return exact_calls_.size(); }
  std::size_t skipped_entities() const { return skipped_entities_; }
  std::size_t skipped_aliases() const { return skipped_aliases_; }

 private:
  // Overrides of one alias; a zone of 0 and an empty optional mean none.
  struct Alias {
    std::uint32_t entity = 0;
    std::uint8_t cq_zone = 0;
    std::uint8_t itu_zone = 0;
    std::optional<Continent> continent;
    std::optional<double> latitude_deg;
    std::optional<double> longitude_deg;
    std::optional<double> utc_offset_h;
  };
  struct Key {
    std::string text;
    std::uint32_t alias = 0;
  };
  class Reader;

  const Key* find(const std::vector<Key>& keys, std::string_view text) const;
  CallCountry country_of(const Key& key, bool exact) const;
  CallCountry longest_prefix(std::string_view text) const;

  std::vector<Entity> entities_;
  std::vector<Alias> aliases_;
  std::vector<Key> prefixes_;         // sorted by text
  std::vector<Key> exact_calls_;      // sorted by text
  std::uint32_t prefix_lengths_ = 0;  // bit n: a prefix of n characters exists
  std::size_t skipped_entities_ = 0;
  std::size_t skipped_aliases_ = 0;
};

}  // namespace beeplo::callbook
