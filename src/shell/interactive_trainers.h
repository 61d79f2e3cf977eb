// The QSO trainer, item 3 of the main menu (the contest/DX trainer, item 2,
// is contest/contest_menu.h).
#pragma once

namespace beeplo {

void qso_trainer();

}  // namespace beeplo
