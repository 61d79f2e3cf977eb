// The key interface on the modem lines of the serial port in use, and the
// sounder.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace beeplo {

// The port that com_port selects: 1 is COM1, every other value COM2.
platform::ComPort port_in_use();
// Writes value AND 0x1F to the modem control register of the port in use
// (1 = DTR, 3 = DTR and RTS, 0 = all lines off).
void lines_set(std::uint8_t value);

}  // namespace beeplo
