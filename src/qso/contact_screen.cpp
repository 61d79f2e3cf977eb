#include "qso/contact_screen.h"

#include <cstdint>
#include <string>
#include <utility>

#include "morse/morse_state.h"
#include "qso/contact_check_screen.h"
#include "qso/contact_run.h"
#include "qso/contact_stations.h"
#include "qso/qso_menu.h"
#include "qso/qso_storage.h"
#include "qso/qso_trainer_state.h"
#include "qso/speed.h"
#include "qso/words.h"
#include "screen/screen_text.h"
#include "settings/trainer_files.h"

namespace beeplo {

void contact_screen() {
  platform::Machine& m = platform::machine();
  qso::QsoTrainerSettings& s = qso_trainer.settings;
  if (s.call.empty() && !qso_call_ask()) return;
  trainer_callbook_load();
  sound_check();
  const callbook::Callbook& book = *trainer_files.callbook;
  qso::ContactSetup setup;
  setup.operator_call = s.call;
  setup.start_mode = s.qso.start_mode;
  setup.speed_wpm = qso::qso_start_speed(s.qso, send_speed_wpm());
  setup.level = s.qso.level;
  setup.extra_space = morse.extra_space;
  setup.seed = qso_contact_seed();
  const std::int64_t calendar = m.calendar_seconds();
  const std::string date = date_text(calendar);
  setup.time.month = std::stoi(date.substr(5, 2));
  setup.time.utc_hour = static_cast<int>(((calendar % 86400) + 86400) % 86400 / 3600);
  setup.stations = qso::contact_stations_draw(book, setup.seed, setup.operator_call);
  qso::Contact contact(std::move(setup));
  const ContactResult result = contact_run(contact, s.typed, s.qso.show_copy);
  contact_check_show(contact, result);
}

}  // namespace beeplo
