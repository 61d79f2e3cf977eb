#include "qso/contact_history.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "qso/contact_stations.h"
#include "text/text.h"

namespace beeplo::qso {

namespace {

// The civil date of a day counted from 1970-01-01, on the standard calendar.
std::chrono::year_month_day civil_from_days(std::int64_t days) {
  return std::chrono::year_month_day{std::chrono::sys_days(std::chrono::days(days))};
}

std::string time_text(std::int64_t seconds) {
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  const std::int64_t of_day = seconds - days * 86400;
  const std::chrono::year_month_day c = civil_from_days(days);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<int>(c.year()), static_cast<unsigned>(c.month()),
                static_cast<unsigned>(c.day()), static_cast<long long>(of_day / 3600),
                static_cast<long long>(of_day / 60 % 60), static_cast<long long>(of_day % 60));
  return text;
}

template <typename Number>
std::optional<Number> number_in(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> time_read(std::string_view t) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != 'Z') {
    return std::nullopt;
  }
  const auto y = number_in<int>(t.substr(0, 4));
  const auto mo = number_in<unsigned>(t.substr(5, 2));
  const auto d = number_in<unsigned>(t.substr(8, 2));
  const auto h = number_in<int>(t.substr(11, 2));
  const auto mi = number_in<int>(t.substr(14, 2));
  const auto s = number_in<int>(t.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 ||
      *mi > 59 || *s > 59) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(*y), std::chrono::month(*mo),
                                         std::chrono::day(*d)};
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return days * 86400 + *h * 3600 + *mi * 60 + *s;
}

}  // namespace

std::uint64_t contact_number_of(std::uint64_t seed) {
  // SplitMix64's finalizer spreads the seeds over the numbers.
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return contact_number_least + z % (contact_number_most - contact_number_least + 1);
}

std::string contact_line(const ContactRecord& r) {
  char wpm[32];
  std::snprintf(wpm, sizeof wpm, "%.1f", r.operator_wpm);
  return time_text(r.time) + " number=" + std::to_string(r.number) + " call=" + r.call +
         " station=" + (r.station.empty() ? "-" : r.station) +
         " level=" + std::string(level_name(r.level)) +
         " start=" + (r.start_mode == StartMode::station_calls ? "station" : "operator") +
         " wpm=" + std::to_string(r.wpm) + " extra=" + std::to_string(r.extra_space) +
         " you=" + wpm + " understood=" + std::to_string(r.understood_percent);
}

std::optional<ContactRecord> contact_line_read(std::string_view line) {
  const std::vector<std::string_view> words = text::words_of(line);
  if (words.size() != 10) return std::nullopt;
  ContactRecord r;
  const auto time = time_read(words[0]);
  if (!time) return std::nullopt;
  r.time = *time;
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
  if (!wpm || *wpm < 5 || *wpm > 60 || !extra || *extra < 0 || *extra > 9 || !understood ||
      *understood < 0 || *understood > 100) {
    return std::nullopt;
  }
  r.wpm = *wpm;
  r.extra_space = *extra;
  r.understood_percent = *understood;
  // The operator's speed with one decimal.
  const std::string you(values[7]);
  const std::size_t dot = you.find('.');
  const auto whole = number_in<int>(std::string_view(you).substr(0, dot));
  const auto tenth = dot == std::string::npos
                         ? std::optional<int>(0)
                         : number_in<int>(std::string_view(you).substr(dot + 1));
  if (!whole || !tenth || *whole < 0 || *whole > 99 || *tenth < 0 || *tenth > 9) {
    return std::nullopt;
  }
  r.operator_wpm = *whole + *tenth / 10.0;
  return r;
}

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
  const std::size_t from =
      records.size() > contact_history_most ? records.size() - contact_history_most : 0;
  for (std::size_t i = from; i < records.size(); ++i) text += contact_line(records[i]) + "\n";
  return text;
}

ContactSetup contact_setup_of(const ContactRecord& record, const callbook::Callbook& book) {
  ContactSetup setup;
  setup.operator_call = record.call;
  setup.start_mode = record.start_mode;
  setup.level = record.level;
  setup.speed_wpm = record.wpm;
  setup.extra_space = record.extra_space;
  setup.seed = record.number;
  const std::int64_t days =
      record.time >= 0 ? record.time / 86400 : -((-record.time + 86399) / 86400);
  setup.time.month = static_cast<int>(static_cast<unsigned>(civil_from_days(days).month()));
  setup.time.utc_hour = static_cast<int>((record.time - days * 86400) / 3600);
  setup.stations = contact_stations_draw(book, setup.seed, setup.operator_call);
  return setup;
}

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
