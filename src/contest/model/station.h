// The stations of the pile-up and what they transmit.
#pragma once

#include <cstdint>
#include <string>

#include "contest/model/exchange.h"
#include "random/band.h"

namespace beeplo::contest {

// Slow fading (QSB), drawn as the QSO trainer's is (random/band.h); depth 0:
// none.
using Fading = BandFading;

// One keyed text for the sound layer.
struct Transmission {
  std::uint64_t id = 0;  // unique in the run, from 1
  int station = 0;       // 0: the operator; callers from 1; QRM stations below 0
  std::string text;
  int pitch_offset_hz = 0;  // from the sidetone's pitch
  int wpm = 0;
  int level_db = 0;  // 0: as loud as the sidetone
  Fading fading;
  int flutter_hz = 0;  // the rate of flutter (polar paths); 0: none
  std::int64_t start_ns = 0;
  std::int64_t end_ns = 0;  // start plus the keying's length

  bool operator==(const Transmission&) const = default;
};

enum class StationState {
  calling,  // in the pile-up
  working,  // in the QSO with the operator
  logged,   // the QSO is in its log; it has left
  gone,     // gave up without a QSO
};

struct Station {
  // What it is.
  int id = 0;
  std::string call;
  std::string report_text;  // "5NN" or "599"
  int nr = 0;               // the serial it sends
  int pitch_offset_hz = 0;
  int wpm = 0;  // now: lower once it has slowed down
  int level_db = 0;
  Fading fading;
  int flutter_hz = 0;
  std::int64_t reaction_ns = 0;
  int patience = 0;        // calls before it gives up
  int slowdown_after = 0;  // repeats before it slows down
  bool careless = false;   // never slows down
  bool lid = false;        // calls out of turn
  bool calls_twice = false;
  bool cut_numbers = false;  // sends its serial cut ("5NN T45")

  // How it fares.
  StationState state = StationState::calling;
  int calls = 0;    // times it called
  int repeats = 0;  // repeats it was asked for
  bool slowed = false;
  bool got_exchange = false;    // has the operator's exchange
  int copied_serial = 0;        // the operator's serial as it copied it
  bool sent_exchange = false;   // sent its own in this QSO
  bool logged_us = false;       // its log holds the QSO
  std::string last_text;        // what it sent last
  std::int64_t recall_ns = -1;  // when it calls again into silence; -1: not
  std::int64_t joined_ns = 0;
  std::int64_t left_ns = -1;

  // Its exchange as it sends it: "5NN 123", or cut "5NN 1T3".
  std::string exchange_text() const {
    return report_text + " " + (cut_numbers ? serial_text(nr, true) : std::to_string(nr));
  }
  Exchange exchange() const { return {599, nr}; }
  bool active() const { return state == StationState::calling || state == StationState::working; }
};

}  // namespace beeplo::contest
