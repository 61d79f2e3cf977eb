// The best scores of Single Calls and of the Pile-Up, with their speeds and
// dates.
#pragma once

namespace beeplo {

// Shows both lists; any key goes back.
void best_scores_screen();

}  // namespace beeplo
