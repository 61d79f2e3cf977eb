// Where the trainers' calls and countries come from: the lists of Debian's
// hamradio-files, other copies named by the operator, or the generator and
// its built-in table when a list cannot be used.
//
// The library reads no file itself: callbook_load asks a FileReader for each
// list, which the program builds on its machine's file access (tests give one
// of their own). Each list is taken on its own: a call list that cannot be
// read, or that has no call in it, is replaced by the generator; a country
// list likewise by the built-in table (then the real calls drawn have a
// country only when the built-in table knows their prefix). Nothing here
// fails: the result always draws calls, and says what is in use so the
// trainers' screens can show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "callbook/call_list.h"
#include "callbook/call_random.h"
#include "callbook/country_list.h"

namespace beeplo::callbook {

inline constexpr std::string_view kCallListPath = "/usr/share/hamradio-files/MASTER.SCP";
inline constexpr std::string_view kCountryListPath = "/usr/share/hamradio-files/cty.dat";
// Larger files are not lists (the real ones are under 1 MiB).
inline constexpr std::size_t kListFileBytesMax = 16u << 20;

// The files to read; the defaults are hamradio-files' (a later --calls FILE
// and --countries FILE set them).
struct SourcePaths {
  std::string calls{kCallListPath};
  std::string countries{kCountryListPath};
};

// The whole content of the file at path, or nothing when it cannot be read
// (missing, not a regular file, a read error, or more than bytes_max bytes).
using FileReader =
    std::function<std::optional<std::string>(const std::string& path, std::size_t bytes_max)>;
// The size of a regular file at path; nothing when there is none.
using FileSizer = std::function<std::optional<std::uint64_t>(const std::string& path)>;

enum class SourceState : std::uint8_t {
  in_use,      // the file's entries are used
  unreadable,  // the file could not be read
  empty,       // read, but nothing in it could be used
  too_large,   // a regular file of more than kListFileBytesMax bytes: not read
};

struct SourceReport {
  std::string path;
  SourceState state = SourceState::unreadable;
  std::size_t entries = 0;  // calls, or countries, read from the file
  std::size_t skipped = 0;  // lines, or entities and aliases, skipped
};

class Callbook {
 public:
  // The generator and the built-in table, no file named.
  Callbook();

  // Whether calls come from the generator, countries from the built-in table.
  bool calls_generated() const { return calls_.empty(); }
  bool countries_built_in() const { return country_source_.state != SourceState::in_use; }

  // A call from the list, or a generated one.
  std::string call_draw(CallRandom& random) const;
  CallCountry country(std::string_view call) const { return countries_.lookup(call); }

  const CallList& calls() const { return calls_; }  // empty when generated
  const CountryList& countries() const { return countries_; }
  const SourceReport& call_source() const { return call_source_; }
  const SourceReport& country_source() const { return country_source_; }

 private:
  friend Callbook callbook_load(const SourcePaths& paths, const FileReader& read,
                                const FileSizer& size);

  CallList calls_;
  CountryList countries_;
  SourceReport call_source_;
  SourceReport country_source_;
};

// The lists at paths through `read`; a list that cannot be read whose file
// `size` gives as larger than kListFileBytesMax is too_large.
Callbook callbook_load(const SourcePaths& paths, const FileReader& read,
                       const FileSizer& size = {});

}  // namespace beeplo::callbook
