/*
 * Turns the lines of a call list into a sorted vector, then searches it and draws from it.
 * call_list_parse sends trimmed, upper-cased lines through call_plausible and sorts once at the
 * end. contains is a binary search, so it needs calls to stay sorted, and its argument must
 * already be upper case.
 */
#include "callbook/call_list.h"

#include <algorithm>

#include "callbook/text_bytes.h"

namespace beeplo::callbook {

bool call_plausible(std::string_view text) {
  if (text.size() < 3 || text.size() > kCallLengthMax) return false;
  std::size_t parts = 1;
  std::size_t part_length = 0;
  bool part_letter = false;
  bool part_digit = false;
  bool has_call_part = false;
  std::size_t digit_run = 0;
  // Closes the current part. It runs at each slash and once more after the loop, since the last
  // part has no slash behind it.
  const auto part_end = [&] {
    if (part_length >= 3 && part_letter && part_digit) has_call_part = true;
    return part_length > 0;
  };
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') {
      part_letter = true;
      digit_run = 0;
    } else if (c >= '0' && c <= '9') {
      part_digit = true;
      if (++digit_run > 5) return false;
    } else if (c == '/') {
      if (!part_end() || ++parts > 4) return false;
      part_length = 0;
      part_letter = part_digit = false;
      digit_run = 0;
      continue;
    } else {
      return false;
    }
    ++part_length;
  }
  return part_end() && has_call_part;
}

bool CallList::contains(std::string_view call) const {
  return std::binary_search(calls.begin(), calls.end(), call, std::less<>{});
}

const std::string& CallList::draw(CallRandom& random) const {
  // A reference is returned, so the empty case needs a string that outlives this function.
  static const std::string none;
  if (calls.empty()) return none;
  return calls[random.below(static_cast<std::uint32_t>(calls.size()))];
}

namespace {

bool version_line(std::string_view line) {
  return line.size() > 3 && line.substr(0, 3) == "VER" &&
         std::all_of(line.begin() + 3, line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CallList call_list_parse(std::string_view bytes) {
  CallList list;
  bytes = without_byte_order_mark(bytes);
  std::string call;
  for_each_line(bytes, [&](std::string_view line) {
    line = trim_blanks(line);
    if (line.empty() || line.front() == '#') return;
    if (line.size() > kCallLengthMax) {
      ++list.skipped_lines;
      return;
    }
    call = ascii_upper(line);
    // Tested before call_plausible, which would accept a short version line such as VER73 as a
    // call.
    if (version_line(call)) {
      if (list.version.empty()) list.version = call;
      return;
    }
    if (!call_plausible(call)) {
      ++list.skipped_lines;
      return;
    }
    list.calls.push_back(call);
  });
  std::sort(list.calls.begin(), list.calls.end());
  // std::unique drops only neighbours, hence the sort first; three equal lines leave one call and
  // count as 2.
  const auto end = std::unique(list.calls.begin(), list.calls.end());
  list.duplicate_lines = static_cast<std::size_t>(list.calls.end() - end);
  list.calls.erase(end, list.calls.end());
  list.calls.shrink_to_fit();
  return list;
}

CallList call_list_parse(std::span<const std::uint8_t> bytes) {
  return call_list_parse(as_text(bytes));
}

}  // namespace beeplo::callbook
