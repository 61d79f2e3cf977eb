/*
 * Passes pitch and switching to the machine's speaker; loading a divisor leaves it silent until
 * tone_on.
 */
#include "machine/sounder.h"

#include "platform/machine.h"

namespace beeplo {

void tone_set(std::uint16_t divisor) {
  platform::Machine& m = platform::machine();
  m.speaker_set(false);
  m.tone_divisor_set(divisor);
}

void tone_on() { platform::machine().speaker_set(true); }

void tone_off() { platform::machine().speaker_set(false); }

}  // namespace beeplo
