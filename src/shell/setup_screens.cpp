#include "shell/setup_screens.h"

#include "screen/text_page.h"

namespace beeplo {

// Each screen so far shows what it is going to hold and goes back to the
// main menu on any key.

void speed_correction() {
  text_page("* * *   S P E E D   C O R R E C T I O N   * * *",
            {"The loop speed, shown and corrected by hand, is going to be here."});
}

void program_info() {
  text_page("* * *   P R O G R A M   I N F O   * * *",
            {"The program information with the wiring of the hand key and the",
             "digital out on the serial port is going to be here."});
}

void port_menu() {
  text_page("* * *   S E T   C O M P O R T   * * *",
            {"The choice of the serial port, COM1 or COM2, is going to be here."});
}

}  // namespace beeplo
