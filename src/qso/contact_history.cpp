/*
 * Turns contact records into lines of text and back, and a record into the setup that holds its
 * contact again. contact_line and contact_line_read share one format, so a change to the keys,
 * their order or the spelling of a value has to be made in both. contact_history_text and
 * contact_history_read apply them to a whole text, one record to a line. contact_number_of brings
 * a seed into the range the reader accepts, and contact_setup_of uses the stored number as the
 * seed.
 */
#include "qso/contact_history.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "qso/contact_stations.h"
#include "text/calendar.h"
#include "text/text.h"

namespace beeplo::qso {

namespace {

// The whole text has to be the number: "12" is read, while "12x", " 12", "+12", an empty text and
// a value too large for the type give nothing. A minus sign passes for a signed type, so callers
// check the range themselves.
template <typename Number>
std::optional<Number> number_in(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// The same seed gives the same number, but two seeds may share one. The remainder plus the least
// number keeps the result within both limits, ends included.
std::uint64_t contact_number_of(std::uint64_t seed) {
  // SplitMix64's finalizer spreads the seeds over the numbers.
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ull;
  // The products run past 64 bits and wrap, which is defined for unsigned types and part of the
  // mixing.
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return contact_number_least + z % (contact_number_most - contact_number_least + 1);
}

// Writes the time and nine keyed words, then one word for the fist and three for the band. Set the
// fist and the band together or not at all: one alone makes 11 or 13 words, which
// contact_line_read turns down. The call must be neither empty nor contain spaces for the line to
// be read back.
std::string contact_line(const ContactRecord& r) {
  char wpm[32];
  std::snprintf(wpm, sizeof wpm, "%.1f", r.operator_wpm);
  return text::time_text(r.time) + " number=" + std::to_string(r.number) + " call=" + r.call +
         " station=" + (r.station.empty() ? "-" : r.station) +
         " level=" + std::string(level_name(r.level)) +
         " start=" + (r.start_mode == StartMode::station_calls ? "station" : "operator") +
         " wpm=" + std::to_string(r.wpm) + " extra=" + std::to_string(r.extra_space) +
         " you=" + wpm + " understood=" + std::to_string(r.understood_percent) +
         (r.fist ? " fist=" + std::string(fist_name(*r.fist)) : "") +
         (r.band ? " noise=" + std::to_string(r.band->noise) + " fading=" +
                       (r.band->fading ? "yes" : "no") + " qrm=" + (r.band->qrm ? "yes" : "no")
                 : "");
}

// Gives a complete record or nothing: one missing key, unknown name or value out of range rejects
// the whole line.
std::optional<ContactRecord> contact_line_read(std::string_view line) {
  const std::vector<std::string_view> words = text::words_of(line);
  // An older line ends after "understood"; a newer one has the fist and
  // the band.
  if (words.size() != 10 && words.size() != 14) return std::nullopt;
  ContactRecord r;
  const auto time = text::time_read(words[0]);
  if (!time) return std::nullopt;
  r.time = *time;
  // The time is word 0, so key i belongs to word i + 1. For "wpm=20" at word 6, values[5] becomes
  // "20".
  const char* keys[] = {
      "number=", "call=", "station=", "level=", "start=", "wpm=", "extra=", "you=", "understood="};
  std::string_view values[9];
  for (std::size_t i = 0; i < 9; ++i) {
    if (!words[i + 1].starts_with(keys[i])) return std::nullopt;
    values[i] = words[i + 1].substr(std::string_view(keys[i]).size());
  }
  const auto number = number_in<std::uint64_t>(values[0]);
  if (!number || *number < contact_number_least || *number > contact_number_most) {
    return std::nullopt;
  }
  r.number = *number;
  r.call = std::string(values[1]);
  r.station = values[2] == "-" ? "" : std::string(values[2]);
  // r.level holds some level even when no name matches, so the match needs a flag of its own.
  bool level_known = false;
  for (const Level level : {Level::beginner, Level::intermediate, Level::advanced}) {
    if (values[3] == level_name(level)) {
      r.level = level;
      level_known = true;
    }
  }
  if (!level_known || r.call.empty()) return std::nullopt;
  if (values[4] == "station") {
    r.start_mode = StartMode::station_calls;
  } else if (values[4] == "operator") {
    r.start_mode = StartMode::operator_calls;
  } else {
    return std::nullopt;
  }
  const auto wpm = number_in<int>(values[5]);
  const auto extra = number_in<int>(values[6]);
  const auto understood = number_in<int>(values[8]);
  // Each optional is tested before it is read. The limits are 5 to 60 for the speed, 0 to 9 for
  // the extra space and 0 to 100 for the percentage.
  if (!wpm || *wpm < 5 || *wpm > 60 || !extra || *extra < 0 || *extra > 9 || !understood ||
      *understood < 0 || *understood > 100) {
    return std::nullopt;
  }
  r.wpm = *wpm;
  r.extra_space = *extra;
  r.understood_percent = *understood;
  // The operator's speed with one decimal.
  const std::string you(values[7]);
  // "18.5" splits into 18 and 5 and gives 18.5. Without a dot, substr takes the whole text and the
  // tenth is 0. "18." and "18.55" are turned down, the first for its empty tenth, the second
  // because 55 is above 9.
  const std::size_t dot = you.find('.');
  const auto whole = number_in<int>(std::string_view(you).substr(0, dot));
  const auto tenth = dot == std::string::npos
                         ? std::optional<int>(0)
                         : number_in<int>(std::string_view(you).substr(dot + 1));
  if (!whole || !tenth || *whole < 0 || *whole > 99 || *tenth < 0 || *tenth > 9) {
    return std::nullopt;
  }
  r.operator_wpm = *whole + *tenth / 10.0;
  // A line of ten words is complete here and leaves the fist and the band unset.
  if (words.size() == 10) return r;
  const char* more_keys[] = {"fist=", "noise=", "fading=", "qrm="};
  std::string_view more[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!words[i + 10].starts_with(more_keys[i])) return std::nullopt;
    more[i] = words[i + 10].substr(std::string_view(more_keys[i]).size());
  }
  // An unknown name leaves r.fist unset, which the check below rejects along with the band's
  // values.
  for (const Fist fist : {Fist::even, Fist::typical, Fist::heavy}) {
    if (more[0] == fist_name(fist)) r.fist = fist;
  }
  const auto noise = number_in<int>(more[1]);
  const auto yes_no = [](std::string_view v) -> std::optional<bool> {
    if (v == "yes") return true;
    if (v == "no") return false;
    return std::nullopt;
  };
  const std::optional<bool> fading = yes_no(more[2]);
  const std::optional<bool> qrm = yes_no(more[3]);
  if (!r.fist || !noise || *noise < 0 || *noise > 10 || !fading || !qrm) return std::nullopt;
  ContactBand band;
  band.noise = *noise;
  band.fading = *fading;
  band.qrm = *qrm;
  r.band = band;
  return r;
}

// A line that cannot be read is skipped and the rest are kept. The last line needs no line break
// after it.
std::vector<ContactRecord> contact_history_read(std::string_view text) {
  std::vector<ContactRecord> records;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (auto record = contact_line_read(text.substr(start, end - start))) {
      records.push_back(std::move(*record));
    }
    start = end + 1;
  }
  return records;
}

std::string contact_history_text(const std::vector<ContactRecord>& records) {
  std::string text;
  // Keeps the end of the list: with three records too many, the first three are left out.
  // Comparing before subtracting keeps the unsigned difference from wrapping.
  const std::size_t from =
      records.size() > contact_history_most ? records.size() - contact_history_most : 0;
  for (std::size_t i = from; i < records.size(); ++i) text += contact_line(records[i]) + "\n";
  return text;
}

// Without a fist or a band in the record, the setup keeps its own defaults. Of the time, only the
// month and the hour are carried over. The stations are drawn last because the draw needs the seed
// and the operator's call set above.
ContactSetup contact_setup_of(const ContactRecord& record, const callbook::Callbook& book) {
  ContactSetup setup;
  setup.operator_call = record.call;
  setup.start_mode = record.start_mode;
  setup.level = record.level;
  setup.speed_wpm = record.wpm;
  setup.extra_space = record.extra_space;
  setup.seed = record.number;
  if (record.fist) setup.fist = *record.fist;
  if (record.band) setup.band = *record.band;
  const text::CivilTime began = text::civil_time_of(record.time);
  setup.time.month = began.month;
  setup.time.utc_hour = began.hour;
  setup.stations = contact_stations_draw(book, setup.seed, setup.operator_call);
  return setup;
}

// Counts over all readings together, not as a mean of each over's share: 7 understood and 2 unread
// give 77.8, rounded to 78. With no words at all the result is 100, which also avoids dividing by
// 0.
int understood_percent(const Contact& contact) {
  std::size_t understood = 0;
  std::size_t unread = 0;
  for (const OverReading& r : contact.readings()) {
    understood += r.understood.size();
    unread += r.unread.size();
  }
  if (understood + unread == 0) return 100;
  return static_cast<int>(std::lround(100.0 * static_cast<double>(understood) /
                                      static_cast<double>(understood + unread)));
}

}  // namespace beeplo::qso
