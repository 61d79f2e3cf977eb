#include "trainer/practice_pages.h"

#include "screen/text_page.h"

namespace beeplo {

void send_practice() {
  text_page("* * *   S E N D   C O D E   * * *",
            {
                "The send practice is going to hold:",
                "",
                "  - the practice text sent in Morse at the send speed, on the",
                "    sidetone and on RTS, each character echoed as it is sent;",
                "  - the text on the page editor, changed while it is sent;",
                "  - keys to pause, to start again, to page forward and back,",
                "    and F6 and F7 to change the speed and the extra space.",
                "",
                "It is not there yet.",
            });
}

void random_groups() {
  text_page("* * *   R A N D O M   G R O U P S   * * *",
            {
                "The random group generator is going to hold:",
                "",
                "  - groups of random letters, figures and signs, of a length",
                "    and a choice of characters that the operator sets;",
                "  - the groups put into the practice text, for the send practice.",
                "",
                "It is not there yet.",
            });
}

void text_entry() {
  text_page("* * *   T E X T   T O   B U F F E R   * * *",
            {
                "The text entry is going to hold:",
                "",
                "  - the practice text on a page editor, typed and changed;",
                "  - the text kept for the send practice.",
                "",
                "It is not there yet.",
            });
}

void disk_menu() {
  text_page("* * *   D I S K   I / O ,   D O S   * * *",
            {
                "The disk menu is going to hold:",
                "",
                "  - the practice text loaded from a text file and saved to one;",
                "  - the command interpreter, run and back to the menu.",
                "",
                "It is not there yet.",
            });
}

}  // namespace beeplo
