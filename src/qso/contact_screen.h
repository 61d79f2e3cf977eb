// A contact with the settings of the trainer, from its setup to its check.
#pragma once

#include <cstdint>

namespace beeplo {

// The operator's call, two stations drawn from the call and country lists,
// the start mode and speed, the time of day; the contact on the screen
// (contact_run), then its check (contact_check_show).
// The contact goes into QSO.LOG.
void contact_screen();
// The contact of that number again: as the history has it (level, speed,
// who calls, time of day and season), or with the settings now when the
// history does not know it.
void contact_replay(std::uint64_t number);

}  // namespace beeplo
