// The best scores of Single Calls and of the Pile-Up in each contest, with
// their speeds and dates.
#pragma once

namespace beeplo {

// Shows every list (contest::best_lists), two a page: Left and Right turn
// the pages, starting on the one with the chosen contest's Pile-Up list;
// any other key goes back.
void best_scores_screen();

}  // namespace beeplo
