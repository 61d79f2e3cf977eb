#include "trainer/trainer_state.h"

namespace beeplo {

TrainerState trainer;

}  // namespace beeplo
