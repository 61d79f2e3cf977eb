// The three speed dialogs of the code trainer: the send speed, the receive
// speed (automatic or a fixed range) and the extra space between
// characters. Each is one choice in a small window that restores the
// screen under it; Escape keeps the item chosen before, and the values
// derived from the item are set again either way.
#pragma once

namespace beeplo {

// send_speed_item and send_unit_factor (from send_speed_table).
void send_speed_menu();
// receive_speed_item, receive_fixed_unit (from receive_speed_table) and
// receive_unit: the fixed unit, or 17 for automatic.
void receive_speed_menu();
// trainer.extra_space_item and morse.extra_space (the item - 1).
void extra_space_menu();

}  // namespace beeplo
