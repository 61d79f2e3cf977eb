// The telegraph recorder's state.
#pragma once

#include <cstdint>

namespace beeplo {

struct TelegraphState {
  // Key-up samples since the last key-down sample that was drawn; carried
  // over from row to row and from page to page.
  std::uint16_t idle_count = 0;

  void reset() { *this = TelegraphState(); }
};

extern TelegraphState telegraph;

}  // namespace beeplo
