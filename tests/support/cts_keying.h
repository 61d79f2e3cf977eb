// A key timeline put on the key line (CTS) of a port of the simulated
// machine, as a hand key keys it.
#pragma once

#include "platform/sim/sim_machine.h"
#include "testkit/key_timeline.h"

namespace beeplo::testing {

// Puts each edge of `timeline` on `port`'s CTS at its time; when its last
// key-up is.
inline platform::Nanoseconds cts_key(platform::SimMachine& sim, platform::ComPort port,
                                     const testkit::KeyTimeline& timeline) {
  for (const testkit::KeyEdge& e : timeline.edges) sim.cts_at(port, e.time, e.down);
  return timeline.end();
}

}  // namespace beeplo::testing
