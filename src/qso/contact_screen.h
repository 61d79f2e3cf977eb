// A contact with the settings of the trainer, from its setup to its check.
#pragma once

namespace beeplo {

// The operator's call, two stations drawn from the call and country lists,
// the start mode and speed, the time of day; the contact on the screen
// (contact_run), then its check (contact_check_show).
void contact_screen();

}  // namespace beeplo
