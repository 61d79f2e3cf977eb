// The code trainer's state.
#pragma once

#include <cstdint>

namespace beeplo {

struct TrainerState {
  // The pseudo-random generator (random_seed, random_draw).
  std::uint32_t random_state = 0;
  // The extra-space menu's item (1 to 10: 0 to 9 extra units); not stored.
  std::uint16_t extra_space_item = 1;

  void reset() { *this = TrainerState(); }
};

extern TrainerState trainer;

}  // namespace beeplo
