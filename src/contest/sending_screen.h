// The report of the operator's sending after a run on the hand key (the
// Pile-Up's, the echo ladder's), on a screen of its own until a key.
#pragma once

#include <string>

#include "morse/sending_report.h"

namespace beeplo {

void sending_show(const std::string& title, const SendingReport& report);

}  // namespace beeplo
