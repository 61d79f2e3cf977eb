// The QSO history's reader on any bytes, and each contact it holds held
// again.
#include <string_view>
#include <vector>

#include "callbook/sources.h"
#include "checks.h"
#include "qso/contact.h"
#include "qso/contact_history.h"

namespace beeplo::fuzz {

void qso_history_reader_check(Bytes data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const std::vector<qso::ContactRecord> records = qso::contact_history_read(text);
  static const callbook::Callbook book;  // the generator and the built-in table
  for (const qso::ContactRecord& r : records) {
    check(r.number >= qso::contact_number_least && r.number <= qso::contact_number_most,
          "a contact number out of range");
    check(r.understood_percent >= 0 && r.understood_percent <= 100, "a share out of range");
    check(!r.band || (r.band->noise >= 0 && r.band->noise <= 10), "a noise out of range");
    check(qso::contact_line_read(qso::contact_line(r)) == r,
          "a record does not read back as written");
    // The contact of the line, held again as far as its first over.
    const qso::ContactSetup setup = qso::contact_setup_of(r, book);
    check(setup.time.month >= 1 && setup.time.month <= 12 && setup.time.utc_hour >= 0 &&
              setup.time.utc_hour <= 23,
          "a time of day or season out of range");
    qso::Contact contact(setup);
    contact.start();
    contact.operator_over(contact.station().call + " DE " + r.call + " K", r.operator_wpm);
  }
  check(qso::contact_history_read(qso::contact_history_text(records)) == records,
        "the file written does not read back as the records");
}

}  // namespace beeplo::fuzz
