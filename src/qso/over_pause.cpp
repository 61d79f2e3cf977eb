/*
 * Picks the pause from the last decoded word, looking at the word before it only when the last is
 * E. Signs that give the turn are tested first, then a question mark, then joining words, and last
 * the role the word list holds.
 */
#include "qso/over_pause.h"

#include <optional>
#include <string>
#include <vector>

#include "qso/words.h"
#include "text/text.h"

namespace beeplo::qso {

int over_pause_units(std::string_view decoded) {
  const std::string upper = text::upper(decoded);
  // The words are views into upper, so it has to outlive them.
  const std::vector<std::string_view> words = text::words_of(upper);
  if (words.empty()) return over_pause_given_units;
  std::string_view last = words.back();
  // The receiver's signs: '>' AR, '@' SK; KN keyed as one sign reads '#'.
  if (last == ">" || last == "@" || last == "#") return over_pause_given_units;
  if (last == "E" && words.size() >= 2 && words[words.size() - 2] == "E") {
    return over_pause_given_units;
  }
  if (last == "EE") return over_pause_given_units;
  if (last.ends_with('?')) return 5 * 7;
  // Words that join what comes next.
  for (const std::string_view joining :
       {"=", "ES", "FER", "FR", "AND", "THE", "ON", "IN", "AT", "OF", "TO", "FOR", "ALSO"}) {
    if (last == joining) return 7 * 7;
  }
  const std::optional<Word> word = word_exact(last);
  // A word the list does not hold waits 42 units, between the 35 of a question and the 49 of an
  // unfinished phrase.
  if (!word) return 6 * 7;
  switch (word->role) {
    case WordRole::over_end:
    case WordRole::work_end:
      return over_pause_given_units;
    case WordRole::how:
    case WordRole::who_calls:
      return 5 * 7;
    case WordRole::de:
    case WordRole::name_marker:
    case WordRole::qth_marker:
    case WordRole::report_marker:
    case WordRole::rig_marker:
    case WordRole::antenna_marker:
    case WordRole::power_marker:
    case WordRole::weather_marker:
    case WordRole::temperature_marker:
    case WordRole::age_marker:
    case WordRole::filler:
    case WordRole::please:
    case WordRole::separator:
      return 7 * 7;
    default:
      return 6 * 7;
  }
}

}  // namespace beeplo::qso
