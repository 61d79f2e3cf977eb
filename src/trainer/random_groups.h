// Random code groups and the program's pseudo-random generator.
#pragma once

#include <cstdint>

namespace beeplo {

// Seeds the generator (trainer.random_state); its upper 16 bits become 0.
void random_seed(std::uint16_t seed);
// The next number, 0 to 32767.
std::uint16_t random_draw();

}  // namespace beeplo
