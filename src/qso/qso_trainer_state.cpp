#include "qso/qso_trainer_state.h"

namespace beeplo {

QsoTrainerState qso_trainer;

}  // namespace beeplo
