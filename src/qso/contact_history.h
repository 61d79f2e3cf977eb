// The history of the QSO trainer's contacts: one line for every contact,
// kept in QSO.LOG beside TRAINERS.INI, so that a contact can be held again
// by its number and the operator sees how the contacts go.
//
//   2026-12-25T11:41:19Z number=123456 call=W1AW station=DL2XYZ level=beginner
//     start=station wpm=15 extra=2 you=14.2 understood=92 fist=typical
//     noise=3 fading=yes qrm=no
//
// (one line): when it began (UTC), its number (the seed everything in it is
// drawn from), the operator's call, the station worked, the level, who
// called CQ, the station's starting speed and extra space, the operator's
// speed (0: typed), the share of the operator's words the station
// understood, in percent, and the station's fist and the band as set. The
// lines of older versions end after "understood": they read without fist
// and band (the settings of the day hold them again). A line that does not
// read so is skipped. Pure: the standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "callbook/sources.h"
#include "qso/contact.h"

namespace beeplo::qso {

inline constexpr std::string_view contact_history_name = "QSO.LOG";
// The file keeps this many contacts, the newest.
inline constexpr std::size_t contact_history_most = 2000;
// Contact numbers: six digits.
inline constexpr std::uint64_t contact_number_least = 100'000;
inline constexpr std::uint64_t contact_number_most = 999'999;

struct ContactRecord {
  std::int64_t time = 0;  // calendar seconds when it began
  std::uint64_t number = contact_number_least;
  std::string call;     // the operator's
  std::string station;  // the station worked; "-" before one was
  Level level = Level::intermediate;
  StartMode start_mode = StartMode::station_calls;
  int wpm = 20;
  int extra_space = 0;
  double operator_wpm = 0;
  int understood_percent = 0;
  // As set when it was held; none in an older line.
  std::optional<Fist> fist;
  std::optional<ContactBand> band;
  bool operator==(const ContactRecord&) const = default;
};

// A contact number from any seed.
std::uint64_t contact_number_of(std::uint64_t seed);

// A record as its line (without the line end), and back.
std::string contact_line(const ContactRecord& record);
std::optional<ContactRecord> contact_line_read(std::string_view line);
// The records of a file's text, oldest first.
std::vector<ContactRecord> contact_history_read(std::string_view text);
// The file's text for records, the newest contact_history_most.
std::string contact_history_text(const std::vector<ContactRecord>& records);

// The setup of the contact a record began: its stations drawn from the
// lists by its number, its time of day and month from its time. The same
// record gives the same contact. A record without fist or band leaves the
// setup's as they are.
ContactSetup contact_setup_of(const ContactRecord& record, const callbook::Callbook& book);

// The share of the operator's words the station understood over the
// contact, in percent (100 when nothing was keyed).
int understood_percent(const Contact& contact);

}  // namespace beeplo::qso
