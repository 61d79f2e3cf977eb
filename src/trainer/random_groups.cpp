#include "trainer/random_groups.h"

namespace beeplo {

std::uint32_t random_state = 0;

void random_seed(std::uint16_t seed) { random_state = seed; }

std::uint16_t random_draw() {
  random_state = random_state * 214013U + 2531011U;
  return static_cast<std::uint16_t>((random_state >> 16) & 0x7FFF);
}

}  // namespace beeplo
