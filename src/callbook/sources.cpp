/*
 * Loads the two list files through the caller's reader and builds one Callbook from them. The book
 * starts with the built-in countries and no calls; a parsed list takes its place there only when
 * it holds something usable, so a bad file leaves the fallback standing. The source reports are
 * filled as the loading goes, and drawing turns to the generator whenever the call list is empty.
 */
#include "callbook/sources.h"

#include "callbook/call_generator.h"

namespace beeplo::callbook {

namespace {

// The file's content; nothing, with the report's state, when it cannot be
// used.
std::optional<std::string> file_read(const FileReader& read, const FileSizer& size,
                                     SourceReport& report) {
  if (!read) return std::nullopt;
  auto bytes = read(report.path, kListFileBytesMax);
  // A reader gives nothing for an oversized file just as for a missing one, so only the sizer can
  // tell them apart; without a sizer the state stays unreadable. A file of exactly 16 MiB still
  // passes.
  const bool too_large = bytes ? bytes->size() > kListFileBytesMax
                               : size && size(report.path).value_or(0) > kListFileBytesMax;
  if (too_large) {
    report.state = SourceState::too_large;
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

Callbook::Callbook() : countries_(built_in_countries()) {}

std::string Callbook::call_draw(CallRandom& random) const {
  return calls_.empty() ? call_generate(random) : calls_.draw(random);
}

Callbook callbook_load(const SourcePaths& paths, const FileReader& read, const FileSizer& size) {
  Callbook book;
  book.call_source_.path = paths.calls;
  if (const auto bytes = file_read(read, size, book.call_source_)) {
    CallList calls = call_list_parse(*bytes);
    book.call_source_.entries = calls.calls.size();
    book.call_source_.skipped = calls.skipped_lines;
    book.call_source_.state = calls.empty() ? SourceState::empty : SourceState::in_use;
    if (!calls.empty()) book.calls_ = std::move(calls);
  }
  book.country_source_.path = paths.countries;
  if (const auto bytes = file_read(read, size, book.country_source_)) {
    CountryList countries = CountryList::parse(*bytes);
    book.country_source_.entries = countries.entities().size();
    book.country_source_.skipped = countries.skipped_entities() + countries.skipped_aliases();
    const bool usable = countries.prefix_count() + countries.exact_call_count() > 0;
    book.country_source_.state = usable ? SourceState::in_use : SourceState::empty;
    if (usable) book.countries_ = std::move(countries);
  }
  return book;
}

}  // namespace beeplo::callbook
