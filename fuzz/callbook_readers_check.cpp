// The call list and the country list of any bytes, and lookups of the
// words in them.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "callbook/call_list.h"
#include "callbook/country_list.h"
#include "checks.h"

namespace beeplo::fuzz {

namespace {

// The result is a view into the caller's bytes, as are the words cut from it, so the data must
// outlive both.
std::string_view text_of(Bytes data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The words of the text (runs without blanks, separators or line ends), at
// most `most` of them: calls to look up.
std::vector<std::string_view> words_of(std::string_view text, std::size_t most) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size() && words.size() < most) {
    const std::size_t start = text.find_first_not_of(" \t\r\n,;:", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t\r\n,;:", start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

void call_list_reader_check(Bytes data) {
  const callbook::CallList list = callbook::call_list_parse(data);
  // adjacent_find looks for a neighbouring pair that does not rise, so equal calls fail the check
  // as well as misordered ones.
  check(std::adjacent_find(list.calls.begin(), list.calls.end(),
                           [](const std::string& a, const std::string& b) { return !(a < b); }) ==
            list.calls.end(),
        "the calls are sorted, each once");
  for (const std::string& call : list.calls) {
    check(callbook::call_plausible(call), "every call kept is plausible: " + call);
    check(list.contains(call), "every call kept is found");
  }
  // Calls of three characters with one separator between them reach this bound exactly: 7 bytes
  // hold 2, and 7 / 4 + 1 is 2.
  check(list.calls.size() <= data.size() / 4 + 1, "no more calls than the bytes can hold");
  // Seeding from the input's length keeps the seed the same whenever the same bytes are checked
  // again.
  callbook::CallRandom random(data.size());
  if (!list.empty()) check(list.contains(list.draw(random)), "a call drawn is in the list");
}

void country_list_reader_check(Bytes data) {
  const callbook::CountryList list = callbook::CountryList::parse(data);
  const auto& entities = list.entities();
  for (const callbook::Entity& e : entities) {
    check(e.cq_zone >= 1 && e.cq_zone <= 40, "an entity's CQ zone is 1 to 40");
    check(e.itu_zone >= 1 && e.itu_zone <= 90, "an entity's ITU zone is 1 to 90");
  }
  std::vector<std::string_view> calls = words_of(text_of(data), 64);
  // These are looked up whatever the data holds, so an empty call, bare slashes and several
  // slashes are tried even when the text has no words.
  calls.insert(calls.end(), {"", "/", "//", "K1ABC", "DL/K1ABC", "K1ABC/4", "K1ABC/P/MM", "=",
                             "A/B/C/D/E", "1/2", "K1ABC/KH6/P"});
  for (std::string_view call : calls) {
    const callbook::CallCountry found = list.lookup(call);
    if (found) {
      // The pointer must lie inside the list's own entity storage; a pointer to an equal copy
      // elsewhere would fail.
      check(found.entity != nullptr && found.entity >= entities.data() &&
                found.entity < entities.data() + entities.size(),
            "a country found is one of the list's");
      // The result carries zones of its own, so the check on the entities above does not cover
      // them.
      check(
          found.cq_zone >= 1 && found.cq_zone <= 40 && found.itu_zone >= 1 && found.itu_zone <= 90,
          "a country found has its zones in range");
    } else {
      check(found.entity == nullptr, "nothing found points at no entity");
    }
  }
}

}  // namespace beeplo::fuzz
