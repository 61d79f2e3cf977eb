// The code trainer's state.
#pragma once

#include <cstdint>

namespace beeplo {

struct TrainerState {
  // The pseudo-random generator (random_seed, random_draw).
  std::uint32_t random_state = 0;

  void reset() { *this = TrainerState(); }
};

extern TrainerState trainer;

}  // namespace beeplo
