#include "interrupt/interrupt_state.h"

#include <memory>

namespace beeplo {

InterruptState interrupts;

void InterruptState::reset() {
  // Atomics cannot be assigned a fresh state: the state is made anew in
  // place, from the same initialisers as at load.
  std::destroy_at(this);
  std::construct_at(this);
}

platform::InterruptHandler saved_vector(platform::Vector v) {
  for (std::size_t i = 0; i < platform::hooked_vectors.size(); ++i) {
    if (platform::hooked_vectors[i] == v) return interrupts.saved_vectors[i];
  }
  return nullptr;
}

}  // namespace beeplo
