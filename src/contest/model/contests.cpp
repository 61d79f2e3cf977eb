#include "contest/model/contests.h"

#include <array>
#include <vector>

#include "text/text.h"

namespace beeplo::contest {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool has_digit(std::string_view text) {
  for (const char c : text) {
    if (is_digit(c)) return true;
  }
  return false;
}

// A part that says how the station operates, not where.
bool is_indicator(std::string_view part) {
  static constexpr std::array<std::string_view, 9> indicators = {"P", "M", "MM", "AM", "QRP",
                                                                 "A", "E", "J",  "LH"};
  for (const std::string_view indicator : indicators) {
    if (part == indicator) return true;
  }
  return false;
}

// The prefix of one call without designators: up to its last digit, or its
// first two letters and 0.
std::string call_prefix(std::string_view call) {
  const std::size_t last_digit = call.find_last_of("0123456789");
  if (last_digit == std::string_view::npos) return std::string(call.substr(0, 2)) + "0";
  return std::string(call.substr(0, last_digit + 1));
}

}  // namespace

std::string_view contest_name(ContestKind kind) {
  switch (kind) {
    case ContestKind::serial:
      return "RST + serial";
    case ContestKind::wpx:
      return "CQ WPX";
    case ContestKind::cqww:
      return "CQ WW";
  }
  return "";
}

std::string_view contest_key(ContestKind kind) {
  switch (kind) {
    case ContestKind::serial:
      return "serial";
    case ContestKind::wpx:
      return "wpx";
    case ContestKind::cqww:
      return "cqww";
  }
  return "";
}

std::optional<ContestKind> contest_from_key(std::string_view key) {
  for (const ContestKind kind : {ContestKind::serial, ContestKind::wpx, ContestKind::cqww}) {
    if (text::equal_ignoring_case(key, contest_key(kind))) return kind;
  }
  return std::nullopt;
}

std::string wpx_prefix(std::string_view call) {
  std::vector<std::string_view> parts;
  while (!call.empty()) {
    const std::size_t slash = call.find('/');
    const std::string_view part = call.substr(0, slash);
    if (!part.empty() && !is_indicator(part)) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    call.remove_prefix(slash + 1);
  }
  if (parts.empty()) return {};
  if (parts.size() == 1) return call_prefix(parts[0]);
  // Home call and designator: the designator is the shorter part (the first
  // on a tie), as it is written before or after the call.
  std::string_view home = parts[0];
  std::string_view where = parts[1];
  if (where.size() > home.size()) std::swap(home, where);
  if (where.size() == 1 && is_digit(where[0])) {
    // A new call area: the home prefix with its digits changed to that one.
    std::string prefix = call_prefix(home);
    while (!prefix.empty() && is_digit(prefix.back())) prefix.pop_back();
    return prefix + std::string(where);
  }
  if (!has_digit(where)) return std::string(where) + "0";
  return call_prefix(where);
}

int operator_zone(int set, const std::optional<Place>& place) {
  if (set >= 1 && set <= max_cq_zone) return set;
  if (place && place->cq_zone >= 1 && place->cq_zone <= max_cq_zone) return place->cq_zone;
  return 0;
}

int qso_points(ContestKind kind, const std::optional<Place>& mine,
               const std::optional<Place>& theirs) {
  if (kind == ContestKind::serial) return 1;
  if (!mine || !theirs || mine->continent != theirs->continent) return 3;
  if (mine->country == theirs->country) return kind == ContestKind::wpx ? 1 : 0;
  return mine->continent == callbook::Continent::north_america ? 2 : 1;
}

}  // namespace beeplo::contest
