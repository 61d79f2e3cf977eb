// What a station's scheduled signal says: its key marks decoded as Morse,
// as an operator listening to it would copy it.
#pragma once

#include <string>
#include <vector>

#include "platform/keyed_signal.h"
#include "testkit/morse_decoder.h"

namespace beeplo::testing {

inline std::string text_of(const platform::KeyedSignal& signal) {
  std::vector<testkit::KeyEdge> edges;
  for (const platform::SignalMark& mark : signal.marks) {
    edges.push_back({signal.start + mark.down, true});
    edges.push_back({signal.start + mark.up, false});
  }
  return testkit::decode_edges(edges, testkit::MorseTable::international()).text;
}

}  // namespace beeplo::testing
