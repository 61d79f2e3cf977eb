/*
 * Parses a country file into entities and two sorted key tables, one of prefixes and one of exact
 * calls, and resolves callsigns against them. Reader takes the text line by line, holds an entity
 * and its aliases back until the closing semicolon, and then stores them together. Its finish step
 * must run before any lookup, because it sorts the tables for binary search and records which
 * prefix lengths occur. lookup tries the whole call as an exact key, then strips trailing
 * indicators, and at last picks the part of the call that tells the place and searches its longest
 * known prefix.
 */
#include "callbook/country_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "callbook/call_list.h"
#include "callbook/text_bytes.h"

namespace beeplo::callbook {

namespace {

// The position in this table is the numeric value of Continent in both conversions below, so the
// order must match the enumeration.
constexpr std::array<std::string_view, 7> kContinents = {"AF", "AN", "AS", "EU", "NA", "OC", "SA"};
constexpr std::size_t kNameLengthMax = 64;
constexpr std::size_t kNumberLengthMax = 16;

bool call_character(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool letter(char c) { return c >= 'A' && c <= 'Z'; }

bool has_digit(std::string_view text) { return std::any_of(text.begin(), text.end(), digit); }

// A digit followed, somewhere later, by a letter: K1ABC, VP2E, 4U1ITU; not
// DL, KH6, JA1, 3D2.
bool looks_like_call(std::string_view text) {
  // Without a digit the first search gives the end, the second then has an empty range, and the
  // result is false.
  const auto first_digit = std::find_if(text.begin(), text.end(), digit);
  return std::find_if(first_digit, text.end(), letter) != text.end();
}

std::optional<int> parse_int(std::string_view text, int min, int max) {
  text = trim_blanks(text);
  if (text.empty() || text.size() > kNumberLengthMax) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: 14 passes, 14x does not.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<double> parse_real(std::string_view text, double min, double max) {
  text = trim_blanks(text);
  // std::from_chars accepts a minus sign but no plus sign, so the plus is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() > kNumberLengthMax) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (!(value >= min && value <= max)) return std::nullopt;  // NaN too
  return value;
}

// The file's signs (west positive, hours from local time to UTC) turned.
double turned(double value) { return 0.0 - value; }

// Splits off eight fields, each ended by a colon, and hands back what follows the eighth in rest,
// where the aliases may begin. A single bad field refuses the whole header.
std::optional<Entity> parse_header(std::string_view line, std::string_view& rest) {
  std::array<std::string_view, 8> fields;
  std::size_t start = 0;
  for (auto& field : fields) {
    const std::size_t colon = line.find(':', start);
    if (colon == std::string_view::npos) return std::nullopt;
    field = line.substr(start, colon - start);
    start = colon + 1;
  }
  rest = line.substr(start);
  // A ninth colon means that the line is not a plain header, so it is refused rather than read
  // with shifted fields.
  if (rest.find(':') != std::string_view::npos) return std::nullopt;

  Entity entity;
  const std::string_view name = trim_blanks(fields[0]);
  if (name.empty() || name.size() > kNameLengthMax) return std::nullopt;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
    return std::nullopt;
  }
  entity.name = name;
  const auto cq = parse_int(fields[1], 1, 40);
  const auto itu = parse_int(fields[2], 1, 90);
  const auto continent = continent_from_abbreviation(trim_blanks(fields[3]));
  const auto latitude = parse_real(fields[4], -90, 90);
  const auto longitude = parse_real(fields[5], -180, 180);
  const auto utc_offset = parse_real(fields[6], -24, 24);
  if (!cq || !itu || !continent || !latitude || !longitude || !utc_offset) return std::nullopt;
  entity.cq_zone = *cq;
  entity.itu_zone = *itu;
  entity.continent = *continent;
  entity.latitude_deg = *latitude;
  // A longitude of 75 in the file is 75 degrees west and is stored as -75; an offset of 5 hours is
  // likewise stored as -5.
  entity.longitude_deg = turned(*longitude);
  entity.utc_offset_h = turned(*utc_offset);

  std::string_view prefix = trim_blanks(fields[7]);
  if (prefix.starts_with('*')) {
    entity.some_award_lists_only = true;
    prefix.remove_prefix(1);
  }
  if (prefix.empty() || prefix.size() > kCallLengthMax) return std::nullopt;
  if (!std::all_of(prefix.begin(), prefix.end(),
                   [](char c) { return call_character(ascii_upper(c)); })) {
    return std::nullopt;
  }
  // The primary prefix is stored for the entity but makes no key. Lookups find it only if the
  // alias list names it as well.
  entity.primary_prefix = prefix;
  return entity;
}

}  // namespace

std::string_view continent_abbreviation(Continent continent) {
  return kContinents[static_cast<std::size_t>(continent)];
}

std::optional<Continent> continent_from_abbreviation(std::string_view text) {
  for (std::size_t i = 0; i < kContinents.size(); ++i) {
    if (kContinents[i] == text) return static_cast<Continent>(i);
  }
  return std::nullopt;
}

// Reads the list line by line (see the header for what is skipped).
class CountryList::Reader {
 public:
  explicit Reader(CountryList& list) : list_(list) {}

  // A colon marks a header line; any other line continues the text of the current state. Aliases
  // may therefore spread over many lines, but a single alias cannot be split between two.
  void line(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return;
    if (text.find(':') == std::string_view::npos) {
      alias_text(text);
      return;
    }
    if (state_ == State::aliases) {  // the entity before was never ended
      ++list_.skipped_entities_;
      pending_.clear();
    }
    std::string_view rest;
    if (auto entity = parse_header(text, rest)) {
      entity_ = std::move(*entity);
      state_ = State::aliases;
      alias_text(rest);
    } else {
      // The rest of a refused header still goes through alias_text, after its last colon, so that
      // a semicolon on the same line ends the skipping. Otherwise the next entity's lines could be
      // taken for part of this one.
      ++list_.skipped_entities_;
      state_ = State::skipping;
      alias_text(text.substr(text.rfind(':') + 1));
    }
  }

  void finish() {
    // An entity still open at the end of the input had no semicolon, so it was not stored and
    // counts as skipped.
    if (state_ == State::aliases) ++list_.skipped_entities_;
    list_.skipped_aliases_ += sorted_once(list_.prefixes_) + sorted_once(list_.exact_calls_);
    for (const Key& key : list_.prefixes_) {
      // Bit n says that some prefix has n characters. With the prefixes K and KH6, bits 1 and 3
      // are set and the mask is 10, so longest_prefix searches only those two lengths.
      if (key.text.size() < 32) list_.prefix_lengths_ |= 1u << key.text.size();
    }
  }

 private:
  // header is the state between entities, aliases collects for entity_ into pending_, and skipping
  // drops text up to the next semicolon. Only a header that parsed leads to aliases.
  enum class State { header, aliases, skipping };
  // An alias waiting for its entity to be completed. The entity index in alias is filled in by
  // entity_end, since it is not known earlier.
  struct Pending {
    Alias alias;
    std::string key;
    bool exact = false;
  };

  // Text outside a header: aliases, or what is skipped.
  void alias_text(std::string_view text) {
    for (;;) {
      if (state_ == State::header) {
        if (trim_blanks(text).empty()) return;
        ++list_.skipped_entities_;  // text that belongs to no entity
        state_ = State::skipping;
      }
      // Commas mean nothing while skipping; only the semicolon that ends the refused entity
      // matters.
      const std::size_t end = state_ == State::skipping ? text.find(';') : text.find_first_of(",;");
      // At the end of a line without a separator, end is npos and substr takes all that is left,
      // so the last alias needs no comma. The alias is added before the semicolon is acted on,
      // which lets the final one join its entity.
      if (state_ == State::aliases) alias(text.substr(0, end));
      if (end == std::string_view::npos) return;
      if (text[end] == ';') {
        if (state_ == State::aliases) entity_end();
        state_ = State::header;
      }
      text.remove_prefix(end + 1);
    }
  }

  void alias(std::string_view token) {
    token = trim_blanks(token);
    // A comma at the end of a line or two in a row give an empty token, which is not counted as
    // skipped.
    if (token.empty()) return;
    Pending pending;
    if (!parse_alias(token, pending)) {
      ++list_.skipped_aliases_;
      return;
    }
    pending_.push_back(std::move(pending));
  }

  // Reads an optional equals sign, the key, and then overrides in any order, each kind at most
  // once. For example, =K1ABC/4(5)[8] gives the exact key K1ABC/4 with CQ zone 5 and ITU zone 8.
  // On failure pending may be half filled, so the caller discards it.
  static bool parse_alias(std::string_view token, Pending& pending) {
    if (token.starts_with('=')) {
      pending.exact = true;
      token.remove_prefix(1);
    }
    std::size_t length = 0;
    while (length < token.size() && call_character(ascii_upper(token[length]))) ++length;
    if (length == 0 || length > kCallLengthMax) return false;
    pending.key = ascii_upper(token.substr(0, length));
    token.remove_prefix(length);

    Alias& alias = pending.alias;
    while (!token.empty()) {
      const char open = token.front();
      const char close = open == '('   ? ')'
                         : open == '[' ? ']'
                         : open == '<' ? '>'
                         : open == '{' ? '}'
                         : open == '~' ? '~'
                                       : '\0';
      if (close == '\0') return false;
      // The search starts behind the opening character because a tilde both opens and closes its
      // override.
      const std::size_t end = token.find(close, 1);
      if (end == std::string_view::npos) return false;
      const std::string_view inside = token.substr(1, end - 1);
      token.remove_prefix(end + 1);
      switch (open) {
        case '(': {
          const auto zone = parse_int(inside, 1, 40);
          // Zones start at 1, so 0 can stand for no override; a value already set means that the
          // override is repeated.
          if (!zone || alias.cq_zone != 0) return false;
          alias.cq_zone = static_cast<std::uint8_t>(*zone);
          break;
        }
        case '[': {
          const auto zone = parse_int(inside, 1, 90);
          if (!zone || alias.itu_zone != 0) return false;
          alias.itu_zone = static_cast<std::uint8_t>(*zone);
          break;
        }
        case '<': {
          const std::size_t slash = inside.find('/');
          // Latitude and longitude are set together, so testing one is enough to notice a second
          // position.
          if (slash == std::string_view::npos || alias.latitude_deg) return false;
          const auto latitude = parse_real(inside.substr(0, slash), -90, 90);
          const auto longitude = parse_real(inside.substr(slash + 1), -180, 180);
          if (!latitude || !longitude) return false;
          alias.latitude_deg = *latitude;
          alias.longitude_deg = turned(*longitude);
          break;
        }
        case '{': {
          const auto continent = continent_from_abbreviation(inside);
          if (!continent || alias.continent) return false;
          alias.continent = continent;
          break;
        }
        default: {
          const auto offset = parse_real(inside, -24, 24);
          if (!offset || alias.utc_offset_h) return false;
          alias.utc_offset_h = turned(*offset);
          break;
        }
      }
    }
    return true;
  }

  // Stores the finished entity and gives its index to the waiting aliases. As this happens only at
  // the semicolon, an entity that breaks off leaves nothing behind in the tables.
  void entity_end() {
    const auto entity = static_cast<std::uint32_t>(list_.entities_.size());
    list_.entities_.push_back(std::move(entity_));
    for (Pending& pending : pending_) {
      if (list_.aliases_.size() >= std::numeric_limits<std::uint32_t>::max()) {
        ++list_.skipped_aliases_;
        continue;
      }
      pending.alias.entity = entity;
      const auto index = static_cast<std::uint32_t>(list_.aliases_.size());
      list_.aliases_.push_back(pending.alias);
      (pending.exact ? list_.exact_calls_ : list_.prefixes_)
          .push_back(Key{std::move(pending.key), index});
    }
    pending_.clear();
  }

  // Sorts keys by text, keeping one of each; returns how many were dropped as
  // repeats. Of a text given both under a marked entity and under another,
  // the marked one is kept and the other is no repeat: the file lists the
  // calls of such places under both.
  std::size_t sorted_once(std::vector<Key>& keys) const {
    // The stable sort keeps equal texts in file order, so among entries of the same kind the first
    // one in the file wins.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.text < b.text; });
    const auto marked = [this](const Key& key) {
      return list_.entities_[list_.aliases_[key.alias].entity].some_award_lists_only;
    };
    std::size_t repeats = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keys.size();) {
      std::size_t end = i + 1;
      while (end < keys.size() && keys[end].text == keys[i].text) ++end;
      std::size_t chosen = i;
      while (chosen < end && !marked(keys[chosen])) ++chosen;
      if (chosen == end) chosen = i;
      // Three entries under unmarked entities keep the first and count 2 repeats; an unmarked
      // entry followed by a marked one keeps the marked and counts 0.
      for (std::size_t k = i; k < end; ++k) {
        if (k != chosen && marked(keys[k]) == marked(keys[chosen])) ++repeats;
      }
      // Kept keys are packed towards the front. kept never passes i, so a move overwrites only
      // groups already dealt with, and the test avoids moving a key onto itself.
      if (kept != chosen) keys[kept] = std::move(keys[chosen]);
      ++kept;
      i = end;
    }
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(kept), keys.end());
    return repeats;
  }

  CountryList& list_;
  State state_ = State::header;
  Entity entity_;
  std::vector<Pending> pending_;
};

CountryList CountryList::parse(std::string_view bytes) {
  CountryList list;
  Reader reader(list);
  for_each_line(without_byte_order_mark(bytes), [&](std::string_view line) { reader.line(line); });
  // Sorts the keys and fills the length mask; both lookup tables are usable only after this.
  reader.finish();
  return list;
}

CountryList CountryList::parse(std::span<const std::uint8_t> bytes) {
  return parse(as_text(bytes));
}

const CountryList::Key* CountryList::find(const std::vector<Key>& keys,
                                          std::string_view text) const {
  const auto it = std::lower_bound(keys.begin(), keys.end(), text,
                                   [](const Key& key, std::string_view t) { return key.text < t; });
  // std::lower_bound gives the first key not below text, which may be a greater one, so equality
  // is checked as well.
  return it != keys.end() && it->text == text ? &*it : nullptr;
}

CallCountry CountryList::country_of(const Key& key, bool exact) const {
  const Alias& alias = aliases_[key.alias];
  const Entity& entity = entities_[alias.entity];
  CallCountry country;
  country.outcome = LookupOutcome::found;
  // This points into the list's own entities, so the result must not be used after the list is
  // gone.
  country.entity = &entity;
  country.continent = alias.continent.value_or(entity.continent);
  // An override on the alias goes before the value of its entity; for zones, 0 means that the
  // alias has none.
  country.cq_zone = alias.cq_zone != 0 ? alias.cq_zone : entity.cq_zone;
  country.itu_zone = alias.itu_zone != 0 ? alias.itu_zone : entity.itu_zone;
  country.latitude_deg = alias.latitude_deg.value_or(entity.latitude_deg);
  country.longitude_deg = alias.longitude_deg.value_or(entity.longitude_deg);
  country.utc_offset_h = alias.utc_offset_h.value_or(entity.utc_offset_h);
  country.exact_call = exact;
  return country;
}

CallCountry CountryList::longest_prefix(std::string_view text) const {
  // Lengths are tried downwards, so the first hit is the longest. With K and KH6 listed, KH6AB
  // skips lengths 5 and 4 and stops at KH6. The cap of 31 keeps the shift within the 32 bits of
  // the mask.
  for (std::size_t length = std::min<std::size_t>(text.size(), 31); length > 0; --length) {
    if ((prefix_lengths_ >> length & 1u) == 0) continue;
    if (const Key* key = find(prefixes_, text.substr(0, length))) return country_of(*key, false);
  }
  return {};
}

CallCountry CountryList::lookup(std::string_view call) const {
  call = trim_blanks(call);
  if (call.empty() || call.size() > kCallLengthMax) return {};
  std::array<char, kCallLengthMax> buffer{};
  for (std::size_t i = 0; i < call.size(); ++i) {
    buffer[i] = ascii_upper(call[i]);
    if (!call_character(buffer[i])) return {};
  }
  const std::string_view text(buffer.data(), call.size());
  // The full text goes first, slashes included, so a listed K1ABC/4 wins over the rules for
  // portable forms below.
  if (const Key* key = find(exact_calls_, text)) return country_of(*key, true);

  std::array<std::string_view, 4> parts;
  std::size_t count = 0;
  // The loop also runs when start equals the size, so a slash at the end yields an empty part and
  // is refused, as are two slashes in a row and a fifth part.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    if (slash == start || count == parts.size()) return {};
    parts[count++] = text.substr(start, slash - start);
    start = slash + 1;
  }

  // Trailing indicators.
  std::size_t kept = count;
  bool maritime = false;
  bool aeronautical = false;
  // Parts without a digit are taken off from the end, but the first part always stays. K1ABC/4/P
  // keeps K1ABC and 4, while DL/K1ABC loses nothing because its last part has a digit.
  while (kept > 1 && !has_digit(parts[kept - 1])) {
    maritime = maritime || parts[kept - 1] == "MM";
    aeronautical = aeronautical || parts[kept - 1] == "AM";
    --kept;
  }
  if (maritime) return {.outcome = LookupOutcome::maritime_mobile};
  if (aeronautical) return {.outcome = LookupOutcome::aeronautical_mobile};
  if (kept < count) {
    // The parts are views into text, so the difference is the length up to the last kept part.
    // K1ABC/4/P is searched again as K1ABC/4, 7 characters long.
    const auto base_length = static_cast<std::size_t>(parts[kept - 1].end() - text.begin());
    if (const Key* key = find(exact_calls_, text.substr(0, base_length))) {
      return country_of(*key, true);
    }
  }
  if (kept == 1) return longest_prefix(parts[0]);

  const std::string_view first = parts[0];
  const std::string_view second = parts[1];
  if (second.size() == 1 && digit(second[0])) {
    // The call with its area digit (the last digit before the suffix) changed.
    std::array<char, kCallLengthMax> area{};
    std::copy(first.begin(), first.end(), area.begin());
    // Walks back over the suffix, leaving at just behind the last digit. For K1ABC/4 it stops at
    // 2, position 1 becomes 4, and K4ABC is looked up. A first part without a suffix, such as KH6,
    // is left unchanged.
    std::size_t at = first.size();
    while (at > 0 && letter(area[at - 1])) --at;
    if (at > 0 && at < first.size()) {
      area[at - 1] = second[0];
      if (auto country = longest_prefix(std::string_view(area.data(), first.size()))) {
        return country;
      }
    }
    return longest_prefix(first);
  }
  const bool first_call = looks_like_call(first);
  const bool second_call = looks_like_call(second);
  // If just one part looks like a call, the other is the place: DL in DL/K1ABC, KH6 in K1ABC/KH6.
  // Otherwise the shorter part is taken, as VP2E in VP2E/K1ABC, and the first one when both are
  // equally long.
  const std::string_view place = first_call != second_call      ? (first_call ? second : first)
                                 : second.size() < first.size() ? second
                                                                : first;
  return longest_prefix(place);
}

}  // namespace beeplo::callbook
