/*
 * Shows three fixed pages of text, each function passing its heading and lines to text_page and
 * returning when that returns. The functions share nothing, take no input and do not themselves
 * touch the trainer's state, so the practice text stays as it was. random_groups has the same name
 * and signature as the one in trainer/random_groups.cpp, so a program can link only one of them.
 */
#include "trainer/practice_pages.h"

#include "screen/text_page.h"

namespace beeplo {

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
