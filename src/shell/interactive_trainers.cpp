#include "shell/interactive_trainers.h"

#include "screen/text_page.h"

namespace beeplo {

// The trainer so far shows what it is going to hold and goes back to the
// main menu on any key.

void qso_trainer() {
  text_page("* * *   Q S O   T R A I N E R   * * *",
            {
                "The QSO trainer is going to hold:",
                "",
                "  - whole contacts sent in Morse at the send speed: the calls,",
                "    the signal report, name and location, the station and the",
                "    weather, and the greetings at the end;",
                "  - the operator's answers keyed on the hand key and decoded.",
                "",
                "It is not there yet.",
            });
}

}  // namespace beeplo
