#include "qso/contact_screen.h"

#include <cstdint>
#include <string>

#include "morse/morse_state.h"
#include "qso/contact_check.h"
#include "qso/contact_check_screen.h"
#include "qso/contact_history.h"
#include "qso/contact_run.h"
#include "qso/qso_menu.h"
#include "qso/qso_storage.h"
#include "qso/qso_trainer_state.h"
#include "qso/speed.h"
#include "qso/words.h"
#include "screen/screen_text.h"
#include "settings/trainer_files.h"

namespace beeplo {

namespace {

// The record a new contact begins with: the trainer's settings now.
qso::ContactRecord record_now(std::uint64_t number) {
  const qso::QsoTrainerSettings& s = qso_trainer.settings;
  qso::ContactRecord record;
  record.time = platform::machine().calendar_seconds();
  record.number = number;
  record.call = s.call;
  record.level = s.qso.level;
  record.start_mode = s.qso.start_mode;
  record.wpm = qso::qso_start_speed(s.qso, send_speed_wpm());
  record.extra_space = morse.extra_space;
  record.fist = s.qso.fist;
  record.band = qso::contact_band_of(s.qso);
  return record;
}

void contact_hold(qso::ContactRecord record) {
  trainer_callbook_load();
  sound_check();
  const callbook::Callbook& book = *trainer_files.callbook;
  // A contact of an older line: the fist and band set now.
  if (!record.fist) record.fist = qso_trainer.settings.qso.fist;
  if (!record.band) record.band = qso::contact_band_of(qso_trainer.settings.qso);
  const qso::ContactSetup setup = qso::contact_setup_of(record, book);
  qso::Contact contact(setup);
  const ContactResult result =
      contact_run(contact, qso_trainer.settings.typed, qso_trainer.settings.qso.show_copy);
  record.station = contact.station().call;
  const qso::SpeedFigures speed = qso::sending_summary(contact, result.timing).speed;
  record.operator_wpm = speed.samples > 0 ? speed.wpm : 0;
  record.understood_percent = qso::understood_percent(contact);
  qso_history_add(record);
  contact_check_show(contact, result);
}

}  // namespace

void contact_screen() {
  if (qso_trainer.settings.call.empty() && !qso_call_ask()) return;
  contact_hold(record_now(qso_contact_seed()));
}

void contact_replay(std::uint64_t number) {
  if (qso_trainer.settings.call.empty() && !qso_call_ask()) return;
  qso_history_load();
  // The contact as it was held, when the history has it; else a new one
  // with that number.
  for (auto at = qso_trainer.history.rbegin(); at != qso_trainer.history.rend(); ++at) {
    if (at->number == number) {
      // Its own time of day and season too: the line of the replay has
      // the contact's time.
      contact_hold(*at);
      return;
    }
  }
  contact_hold(record_now(number));
}

}  // namespace beeplo
