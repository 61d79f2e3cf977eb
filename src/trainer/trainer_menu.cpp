#include "trainer/trainer_menu.h"

#include "screen/text_page.h"

namespace beeplo {

// So far a page that shows what the menu is going to hold; any key goes
// back to the main menu.
void trainer_menu() {
  text_page("* * *   C W  -  T R A I N E R   * * *",
            {"The code trainer's menu is going to be here:", "",
             "  - send practice: the practice text sent in Morse and shown;",
             "  - receive practice: the hand key decoded on the screen;",
             "  - the send speed, the receive speed and the extra space;",
             "  - random code groups, the text editor and the disk menu."});
}

}  // namespace beeplo
