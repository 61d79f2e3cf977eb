#include "machine/key_line.h"

#include "shell/settings.h"

namespace beeplo {

platform::ComPort port_in_use() {
  return settings.com_port == 1 ? platform::ComPort::com1 : platform::ComPort::com2;
}

void lines_set(std::uint8_t value) {
  platform::machine().modem_control_write(port_in_use(), value & 0x1F);
}

}  // namespace beeplo
