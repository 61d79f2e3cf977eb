// One contact with the simulated station on the whole screen, from the
// first call to its end.
//
// The station's overs are signals scheduled ahead at its pitch and speed
// (two callers at two pitches); the upper pane shows each as text once it
// has ended, or, with the copy hidden, only when the operator asks (F2).
// The operator answers on the hand key, decoded by the receiver in the
// lower pane as it comes (an over ends after a pause: two word gaps after
// K, KN or BK, five to seven without, qso/over_pause.h),
// or types the over, which the program keys on the sidetone and RTS at
// the station's speed. Each over is read as the station reads it, shown on
// the "understood:" line, and answered. Meanwhile the operator types the
// log line: call, report, name and location.
//
// An over that the operator goes on with before the station's answer has
// begun is one over with what came before: the answer is taken back
// (signals_silence) and the whole over read again.
#pragma once

#include "morse/sending_report.h"
#include "qso/contact.h"
#include "qso/contact_check.h"

namespace beeplo {

// What a contact left for its check.
struct ContactResult {
  qso::LogEntry log;
  qso::SendingTiming timing;
  // The overs keyed on the hand key, measured and read, for the report.
  std::vector<ReadOver> keyed;
};

// Holds a contact on the screen until it ends (the station's last over has
// sounded, or the operator ends it); the contact ends in `contact`.
ContactResult contact_run(qso::Contact& contact, bool typed, bool show_copy);

}  // namespace beeplo
