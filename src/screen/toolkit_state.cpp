#include "screen/toolkit_state.h"

namespace beeplo {

ToolkitState toolkit;

}  // namespace beeplo
