// TRAINERS.INI of any bytes: the file read, and each trainer's settings
// taken from it.
#include <string>
#include <string_view>

#include "checks.h"
#include "contest/model/contest_settings.h"
#include "qso/qso_settings.h"
#include "settings/trainer_file.h"

namespace beeplo::fuzz {

void trainer_file_reader_check(Bytes data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  TrainerFile file;
  if (!file.parse(text)) {
    check(file == TrainerFile(), "a damaged file is read as an empty one");
  } else {
    // Written and read again, the file is the same, and so is its text.
    const std::string written = file.text();
    TrainerFile again;
    check(again.parse(written), "the text written is read back");
    check(again == file, "the file read back is the one written");
    check(again.text() == written, "written again, the text is the same");
  }

  // The contest's settings keep to their ranges, and go back and forth.
  contest::TrainerSettings contest = contest::read_trainer_settings(file, 20);
  const contest::ContestSettings& c = contest.contest;
  check(c.start_wpm >= contest::min_start_wpm && c.start_wpm <= contest::max_start_wpm,
        "the start speed in range");
  check(c.pitch_spread_hz >= 0 && c.pitch_spread_hz <= 1000, "the pitch spread in range");
  check(c.run_minutes >= 1 && c.run_minutes <= 60, "the run length in range");
  check(c.noise >= 0 && c.noise <= 10, "the noise in range");
  check(c.activity >= 1 && c.activity <= 9, "the activity in range");
  TrainerFile rewritten = file;
  contest::trainer_settings_put(contest, rewritten);
  const contest::TrainerSettings reread = contest::read_trainer_settings(rewritten, 20);
  check(reread.contest == contest.contest && reread.best == contest.best,
        "the contest's settings read back as put");
  check(!reread.damaged, "the contest's settings put are not damaged");

  // The QSO trainer's too.
  bool damaged = false;
  const qso::QsoTrainerSettings q = qso::qso_settings_read(file, damaged);
  check(q.qso.speed_wpm == 0 ||
            (q.qso.speed_wpm >= qso::min_speed_wpm && q.qso.speed_wpm <= qso::max_speed_wpm),
        "the QSO speed in range");
  qso::qso_settings_put(q, rewritten);
  bool damaged_again = false;
  check(qso::qso_settings_read(rewritten, damaged_again) == q && !damaged_again,
        "the QSO settings read back as put");
}

}  // namespace beeplo::fuzz
