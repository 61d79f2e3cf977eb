// The check at the end of a contact: the log against what the station
// sent, and the operator's sending summed up.
#pragma once

#include "qso/contact.h"
#include "qso/contact_run.h"

namespace beeplo {

// Shows the check and waits for a key.
void contact_check_show(const qso::Contact& contact, const ContactResult& result);

}  // namespace beeplo
