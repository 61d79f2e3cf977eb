/*
 * Converts a contest transmission, field by field, into a signal the machine can schedule, keeping
 * no state.
 */
#include "contest/station_signals.h"

#include "contest/model/morse_timing.h"
#include "machine/sounder.h"
#include "morse/keying.h"
#include "platform/machine.h"

namespace beeplo {

platform::KeyedSignal keyed_signal_of(const contest::Transmission& t) {
  platform::KeyedSignal signal;
  signal.start = t.start_ns;
  signal.marks = keyed_marks(t.text, contest::unit_ns_at_wpm(t.wpm));
  // Clock over divisor gives the sidetone in Hz; the cast keeps the fraction in that division.
  signal.frequency_hz =
      static_cast<double>(platform::timer_clock_hz) / sidetone_divisor + t.pitch_offset_hz;
  signal.level_db = t.level_db;
  signal.fading = signal_fading_of(t.fading);
  signal.flutter_hz = t.flutter_hz;
  return signal;
}

}  // namespace beeplo
