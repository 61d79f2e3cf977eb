// The trainer menu's screens that are not there yet: each says what it is
// going to hold and goes back to the menu on any key.
#pragma once

namespace beeplo {

void random_groups();
void text_entry();
void disk_menu();

}  // namespace beeplo
