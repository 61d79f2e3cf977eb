// The interactive trainers of the main menu: the contest/DX trainer and the
// QSO trainer.
#pragma once

namespace beeplo {

void contest_trainer();
void qso_trainer();

}  // namespace beeplo
