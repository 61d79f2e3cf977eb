// The QSO trainer's settings in the trainers' settings file
// (settings/trainer_file.h), section [qso]:
//
//   key        values               default
//   call       a callsign           the contest trainer's call; else asked
//                                   at the first contact
//   start      station / operator   station: the station calls CQ
//   speed      0, or 10 to 45 wpm   0: the code trainer's send speed
//                                   (6 to 9, from older files, read as 10)
//   show_copy  yes / no             yes: the station's overs as text
//   level      beginner / intermediate / advanced    intermediate
//   fist       even / typical / heavy                typical: the station's hand
//   break_in   yes / no             yes: keying while the station sends stops it
//   noise      0 to 10              3: the band noise (QRN)
//   fading     yes / no             yes: the station's path fades (QSB)
//   qrm        yes / no             no: a CQ close by now and then
//   answers    keyed / typed        keyed: on the hand key
//
// A missing key takes its default; a value out of range or unreadable takes
// its default and marks the settings damaged. Keys the trainer does not
// know are kept.
#pragma once

#include <string>

#include "qso/contact.h"
#include "settings/trainer_file.h"

namespace beeplo::qso {

struct QsoTrainerSettings {
  QsoSettings qso;
  std::string call;    // the operator's call; empty: asked at the first contact
  bool typed = false;  // the answers typed and sent by the program, not keyed

  bool operator==(const QsoTrainerSettings& other) const {
    return qso.start_mode == other.qso.start_mode && qso.speed_wpm == other.qso.speed_wpm &&
           qso.show_copy == other.qso.show_copy && qso.level == other.qso.level &&
           qso.fist == other.qso.fist && qso.break_in == other.qso.break_in &&
           qso.noise == other.qso.noise && qso.fading == other.qso.fading &&
           qso.qrm == other.qso.qrm && call == other.call && typed == other.typed;
  }
};

inline constexpr int min_speed_wpm = 10;
inline constexpr int max_speed_wpm = 45;

// Reads [qso] from the file; `damaged` is set when a value had to be
// left out.
QsoTrainerSettings qso_settings_read(const TrainerFile& file, bool& damaged);
// Sets the keys of [qso] in the file.
void qso_settings_put(const QsoTrainerSettings& settings, TrainerFile& file);

}  // namespace beeplo::qso
