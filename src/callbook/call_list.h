// The contest call list: one callsign a line, as in MASTER.SCP of Debian's
// hamradio-files (about 85 000 calls of active contest stations).
//
// The reader takes the file's bytes, any bytes of any length, and never reads
// past them. Lines end at LF, CR or CR LF; spaces and tabs around a call are
// dropped; empty lines and lines starting with '#' are comments; a line
// "VER" followed by digits is the list's version. Letters are upper-cased
// (callsigns do not depend on case). Every other line must be a plausible
// call (call_plausible) or it is skipped and counted; a call listed twice is
// kept once and counted apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "callbook/call_random.h"

namespace beeplo::callbook {

// The longest call the readers and the lookup take.
inline constexpr std::size_t kCallLengthMax = 16;

// Whether text (upper case) has the shape of a callsign, portable forms
// included: 3 to kCallLengthMax characters of A-Z, 0-9 and '/', one to four
// parts between the slashes, none of them empty; a part of at least three
// characters with both a letter and a digit (the call itself); no run of more
// than five digits (which dates and serial numbers have, calls do not).
bool call_plausible(std::string_view text);

struct CallList {
  std::vector<std::string> calls;  // sorted, each once
  std::size_t skipped_lines = 0;   // lines that were not a call
  std::size_t duplicate_lines = 0;
  std::string version;  // the "VER..." line, if the list has one

  bool empty() const { return calls.empty(); }
  bool contains(std::string_view call) const;
  // A call drawn uniformly; an empty string from an empty list.
  const std::string& draw(CallRandom& random) const;
};

CallList call_list_parse(std::string_view bytes);
CallList call_list_parse(std::span<const std::uint8_t> bytes);

}  // namespace beeplo::callbook
