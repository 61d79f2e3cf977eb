#include "morse/morse_state.h"

namespace beeplo {

MorseState morse;

}  // namespace beeplo
