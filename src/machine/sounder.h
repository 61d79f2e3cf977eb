// The sounder: the speaker's tone at a timer divisor, switched on and off.
#pragma once

#include <cstdint>

namespace beeplo {

// The divisor of every tone the program sounds: 1193182 Hz / 1331, about
// 896 Hz.
inline constexpr std::uint16_t sidetone_divisor = 1331;

// Switches the tone off, then loads the divisor; the tone stays off.
void tone_set(std::uint16_t divisor);
void tone_on();
void tone_off();

}  // namespace beeplo
