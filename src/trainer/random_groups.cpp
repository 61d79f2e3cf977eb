#include "trainer/random_groups.h"

#include "trainer/trainer_state.h"

namespace beeplo {

void random_seed(std::uint16_t seed) { trainer.random_state = seed; }

std::uint16_t random_draw() {
  trainer.random_state = trainer.random_state * 214013U + 2531011U;
  return static_cast<std::uint16_t>((trainer.random_state >> 16) & 0x7FFF);
}

}  // namespace beeplo
