#include "telegraph/telegraph.h"

#include "screen/text_page.h"

namespace beeplo {

// So far a page that shows what the menu is going to hold; any key goes
// back to the main menu.
void telegraph_menu() {
  text_page("* * *   C W  -  T E L E G R A P H   * * *",
            {"The telegraph recorder's menu is going to be here:", "",
             "  - the key line recorded as a strip chart on the graphics screen;",
             "  - the speed of the chart."});
}

}  // namespace beeplo
