#include "telegraph/telegraph_state.h"

namespace beeplo {

TelegraphState telegraph;

}  // namespace beeplo
