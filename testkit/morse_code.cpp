/*
 * Looks up Morse codes in both directions and scores decoded text against the text that was meant.
 * A table is a plain ordered list searched from the front, so entry order decides which symbol a
 * shared code decodes to. Scoring cuts both texts into symbols with the same table, then counts
 * the edits between the two sequences. Symbols match without regard to ASCII case, and codes match
 * exactly.
 */
#include "testkit/morse_code.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace beeplo::testkit {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The size test comes first because std::equal reads as many characters from b as a has.
bool same_symbol(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

MorseTable::MorseTable(std::vector<MorseEntry> entries) : entries_(std::move(entries)) {
  for (const MorseEntry& entry : entries_) {
    // An empty symbol would match at any place in text_symbols and advance it by nothing, so its
    // loop could run forever.
    if (entry.symbol.empty() || entry.code.empty() ||
        entry.code.find_first_not_of(".-") != std::string::npos) {
      throw std::invalid_argument("bad Morse table entry '" + entry.symbol + "' '" + entry.code +
                                  "'");
    }
  }
}

const MorseTable& MorseTable::international() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const MorseTable table({
      {"A", ".-"},        {"B", "-..."},     {"C", "-.-."},     {"D", "-.."},
      {"E", "."},         {"F", "..-."},     {"G", "--."},      {"H", "...."},
      {"I", ".."},        {"J", ".---"},     {"K", "-.-"},      {"L", ".-.."},
      {"M", "--"},        {"N", "-."},       {"O", "---"},      {"P", ".--."},
      {"Q", "--.-"},      {"R", ".-."},      {"S", "..."},      {"T", "-"},
      {"U", "..-"},       {"V", "...-"},     {"W", ".--"},      {"X", "-..-"},
      {"Y", "-.--"},      {"Z", "--.."},     {"0", "-----"},    {"1", ".----"},
      {"2", "..---"},     {"3", "...--"},    {"4", "....-"},    {"5", "....."},
      {"6", "-...."},     {"7", "--..."},    {"8", "---.."},    {"9", "----."},
      {".", ".-.-.-"},    {",", "--..--"},   {"?", "..--.."},   {"/", "-..-."},
      {"=", "-...-"},     {"-", "-....-"},   {":", "---..."},   {"<AR>", ".-.-."},
      {"<SK>", "...-.-"}, {"<KN>", "-.--."}, {"<BT>", "-...-"}, {"<AS>", ".-..."},
  });
  return table;
}

const MorseTable& MorseTable::program_signs() {
  // Each call puts its entry in front, so '>' is found before <AR> for .-.-. and '@' before <SK>
  // for ...-.-.
  static const MorseTable table =
      international().with(";", "...-.").with("<", "-.-.-").with(">", ".-.-.").with("@", "...-.-");
  return table;
}

MorseTable MorseTable::with(std::string symbol, std::string code) const {
  std::vector<MorseEntry> entries;
  entries.reserve(entries_.size() + 1);
  // symbol is moved from here, which is why the loop below compares with entries.front().
  entries.push_back({std::move(symbol), std::move(code)});
  for (const MorseEntry& entry : entries_) {
    if (!same_symbol(entry.symbol, entries.front().symbol)) entries.push_back(entry);
  }
  // The constructor checks the new entry too, so a malformed code throws here.
  return MorseTable(std::move(entries));
}

// The view points into the table's own string and must not outlive the table.
std::optional<std::string_view> MorseTable::code_of(std::string_view symbol) const {
  for (const MorseEntry& entry : entries_) {
    if (same_symbol(entry.symbol, symbol)) return entry.code;
  }
  return std::nullopt;
}

std::optional<std::string_view> MorseTable::symbol_of(std::string_view code) const {
  for (const MorseEntry& entry : entries_) {
    if (entry.code == code) return entry.symbol;
  }
  return std::nullopt;
}

std::vector<std::string> text_symbols(std::string_view text, const MorseTable& table,
                                      UnknownCharacters unknown) {
  std::vector<std::string> symbols;
  bool gap = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (blank(text[at])) {
      // A gap is only noted here and written before the next symbol, so trailing blanks never
      // reach the result.
      gap = !symbols.empty();
      ++at;
      continue;
    }
    const MorseEntry* longest = nullptr;
    for (const MorseEntry& entry : table.entries()) {
      if (entry.symbol.size() <= text.size() - at &&
          same_symbol(entry.symbol, text.substr(at, entry.symbol.size())) &&
          (longest == nullptr || entry.symbol.size() > longest->symbol.size())) {
        longest = &entry;
      }
    }
    if (longest == nullptr && unknown == UnknownCharacters::keep) {
      if (gap) symbols.emplace_back(" ");
      gap = false;
      // Takes one byte, so a multi-byte UTF-8 character gives several symbols.
      symbols.emplace_back(1, upper(text[at++]));
      continue;
    }
    if (longest == nullptr) {
      throw std::invalid_argument("no Morse code for '" + std::string(1, text[at]) +
                                  "' at offset " + std::to_string(at));
    }
    if (gap) symbols.emplace_back(" ");
    gap = false;
    std::string symbol = longest->symbol;
    // edit_distance compares exactly, so both texts need the same case.
    for (char& c : symbol) c = upper(c);
    symbols.push_back(std::move(symbol));
    at += longest->symbol.size();
  }
  return symbols;
}

std::size_t edit_distance(const std::vector<std::string>& from,
                          const std::vector<std::string>& to) {
  // One row suffices: before pass i, row[j] is the distance from the first i - 1 symbols of from
  // to the first j of to.
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      // For {A} against {A, B} the row goes from 0 1 2 to 1 0 1, giving distance 1.
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

std::size_t character_errors(std::string_view expected, std::string_view decoded,
                             const MorseTable& table) {
  // "A B" decoded as "AB" counts one error, the lost gap.
  return edit_distance(text_symbols(expected, table, UnknownCharacters::keep),
                       text_symbols(decoded, table, UnknownCharacters::keep));
}

}  // namespace beeplo::testkit
