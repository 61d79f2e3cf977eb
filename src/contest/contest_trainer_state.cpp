/*
 * Defines the one state object that the contest trainer's screens share.
 */
#include "contest/contest_trainer_state.h"

namespace beeplo {

ContestTrainerState contest_trainer;

}  // namespace beeplo
