// The telegraph recorder: the key line drawn as a strip chart.
#pragma once

namespace beeplo {

// The recorder's full-screen menu; runs until the operator leaves it.
void telegraph_menu();

}  // namespace beeplo
