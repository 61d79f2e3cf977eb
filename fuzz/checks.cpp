/*
 * Holds the constant table that pairs a name with each check function and hands it out as a
 * read-only view.
 */
#include "checks.h"

#include <array>

namespace beeplo::fuzz {

namespace {
// The size is fixed by hand: a thirteenth entry compiles only once it is raised, and too large a
// size would leave entries with a null function.
constexpr std::array<NamedCheck, 12> all_checks = {{
    {"settings_reader", settings_reader_check},
    {"practice_text_reader", practice_text_reader_check},
    {"terminal_input", terminal_input_check},
    {"screen_toolkit", screen_toolkit_check},
    {"call_list_reader", call_list_reader_check},
    {"country_list_reader", country_list_reader_check},
    {"trainer_file_reader", trainer_file_reader_check},
    {"qso_over_reader", qso_over_reader_check},
    {"contest_over_reader", contest_over_reader_check},
    {"practice_history_reader", practice_history_reader_check},
    {"qso_history_reader", qso_history_reader_check},
    {"copy_check", copy_check_check},
}};
}  // namespace

std::span<const NamedCheck> checks() { return all_checks; }

}  // namespace beeplo::fuzz
