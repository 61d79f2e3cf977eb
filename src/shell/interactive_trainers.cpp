#include "shell/interactive_trainers.h"

#include "screen/text_page.h"

namespace beeplo {

// Each trainer so far shows what it is going to hold and goes back to the
// main menu on any key.

void contest_trainer() {
  text_page("* * *   C O N T E S T  /  D X   T R A I N E R   * * *",
            {
                "The contest/DX trainer is going to hold:",
                "",
                "  - calls of stations from all over the world, sent in Morse at",
                "    the send speed, one after the other as in a pile-up;",
                "  - the exchange of a contest after each call;",
                "  - the calls and exchanges typed in as they are copied, checked",
                "    and counted.",
                "",
                "It is not there yet.",
            });
}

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
