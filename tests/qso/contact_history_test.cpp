/*
 * Checks that a contact can be kept as one line of text and that this line is enough to hold the
 * contact again. Sample records, with and without fist and band, are written by contact_line, read
 * back by contact_line_read and compared whole, while damaged lines must be refused. The replay
 * test builds one setup from a record and one from its read-back copy, then runs a Contact on each
 * and compares what they send.
 */
#include "qso/contact_history.h"

#include <gtest/gtest.h>

#include <string>

#include "qso/station_keying.h"

namespace beeplo::qso {
namespace {

// Fist and band stay unset here, which is what makes contact_line end after "understood=". The
// values are spelled out again in the expected line of the first test and the date in the replay
// test, so change them together.
ContactRecord a_record() {
  ContactRecord r;
  r.time = 1'766'583'845;  // 2025-12-24T13:44:05Z
  r.number = 123'456;
  r.call = "W1AW";
  r.station = "DL2XYZ";
  r.level = Level::beginner;
  r.start_mode = StartMode::operator_calls;
  r.wpm = 15;
  r.extra_space = 2;
  r.operator_wpm = 14.2;
  r.understood_percent = 92;
  return r;
}

// A record with the station's fist and the band as set.
ContactRecord a_record_with_band() {
  ContactRecord r = a_record();
  r.fist = Fist::heavy;
  ContactBand band;
  band.noise = 7;
  band.fading = true;
  band.qrm = false;
  r.band = band;
  return r;
}

TEST(ContactHistoryTest, ALineReadsBackAsWrittenAndOthersAreSkipped) {
  // The line of an older version, without fist and band, and today's.
  const ContactRecord older = a_record();
  const std::string older_line =
      "2025-12-24T13:44:05Z number=123456 call=W1AW station=DL2XYZ level=beginner "
      "start=operator wpm=15 extra=2 you=14.2 understood=92";
  EXPECT_EQ(contact_line(older), older_line);
  EXPECT_EQ(contact_line_read(older_line), older);
  const ContactRecord r = a_record_with_band();
  const std::string line = contact_line(r);
  EXPECT_EQ(line, older_line + " fist=heavy noise=7 fading=yes qrm=no");
  EXPECT_EQ(contact_line_read(line), r);
  // Each line has one fault in the last four fields: an unknown fist, a noise of 11, a word other
  // than yes or no, a missing qrm, two fields swapped. They may be absent together, but not in
  // part or in another order.
  for (const std::string& bad : {
           older_line + " fist=wobbly noise=7 fading=yes qrm=no",
           older_line + " fist=heavy noise=11 fading=yes qrm=no",
           older_line + " fist=heavy noise=7 fading=maybe qrm=no",
           older_line + " fist=heavy noise=7 fading=yes",
           older_line + " noise=7 fist=heavy fading=yes qrm=no",
       }) {
    EXPECT_FALSE(contact_line_read(bad)) << bad;
  }
  // Faults in the required fields: nothing at all, a line cut short, month 13, a number of five
  // digits, an unknown level, 101 percent.
  for (const char* bad : {
           "",
           "2025-12-24T13:44:05Z number=123456",
           "2025-13-24T13:44:05Z number=123456 call=W1AW station=DL2XYZ level=beginner "
           "start=operator wpm=15 extra=2 you=14.2 understood=92",
           "2025-12-24T13:44:05Z number=12345 call=W1AW station=DL2XYZ level=beginner "
           "start=operator wpm=15 extra=2 you=14.2 understood=92",
           "2025-12-24T13:44:05Z number=123456 call=W1AW station=DL2XYZ level=expert "
           "start=operator wpm=15 extra=2 you=14.2 understood=92",
           "2025-12-24T13:44:05Z number=123456 call=W1AW station=DL2XYZ level=beginner "
           "start=operator wpm=15 extra=2 you=14.2 understood=101",
       }) {
    EXPECT_FALSE(contact_line_read(bad)) << bad;
  }
  // Of the four lines the garbage and the empty one are skipped without ending the reading, and
  // the two equal ones both count.
  const std::string text = "garbage\n" + line + "\n\n" + line + "\n";
  EXPECT_EQ(contact_history_read(text).size(), 2u);
  std::vector<ContactRecord> many(contact_history_most + 5, r);
  EXPECT_EQ(contact_history_read(contact_history_text(many)).size(), contact_history_most);
}

// A contact held again from its line is the same contact: its stations,
// the time of day and season, and what the station sends.
TEST(ContactHistoryTest, AReplayedContactIsTheFirstOneAgain) {
  const callbook::Callbook book;  // the generator and the built-in table
  // Both ends of the six-digit range and one number between.
  for (const std::uint64_t number : {100'000ull, 123'456ull, 999'999ull}) {
    ContactRecord r = a_record_with_band();
    r.level = Level::intermediate;
    r.number = number;
    r.start_mode = StartMode::station_calls;
    const ContactSetup first = contact_setup_of(r, book);
    EXPECT_EQ(first.time.month, 12);
    EXPECT_EQ(first.time.utc_hour, 13);
    const std::optional<ContactRecord> read = contact_line_read(contact_line(r));
    ASSERT_TRUE(read);
    const ContactSetup again = contact_setup_of(*read, book);
    EXPECT_EQ(again.fist, Fist::heavy);
    EXPECT_EQ(again.band, *r.band);
    Contact one(first);
    Contact two(again);
    EXPECT_EQ(two.setup().fist, Fist::heavy);
    EXPECT_EQ(two.setup().band, *r.band);
    ASSERT_EQ(one.stations().size(), two.stations().size());
    EXPECT_EQ(one.station().call, two.station().call);
    EXPECT_EQ(one.station().location, two.station().location);
    const Transmission cq = one.start().transmissions.at(0);
    const Transmission cq_again = two.start().transmissions.at(0);
    EXPECT_EQ(cq.text, cq_again.text);
    // Equal text would not show a different fist; the marks compare the keying itself.
    EXPECT_EQ(station_marks(cq), station_marks(cq_again)) << "keyed by the same hand";
    const std::string answer = one.station().call + " DE W1AW W1AW K";
    EXPECT_EQ(one.operator_over(answer).transmissions.at(0).text,
              two.operator_over(answer).transmissions.at(0).text);
  }
  // The two records differ in their number alone, so the number must be what changes the station.
  EXPECT_NE(contact_setup_of(a_record(), book).stations.at(0).call, [&] {
    ContactRecord other = a_record();
    other.number = 654'321;
    return contact_setup_of(other, book).stations.at(0).call;
  }()) << "another number, another station";
}

TEST(ContactHistoryTest, NumbersHaveSixDigits) {
  for (std::uint64_t seed = 0; seed < 2000; ++seed) {
    const std::uint64_t n = contact_number_of(seed);
    ASSERT_GE(n, contact_number_least);
    ASSERT_LE(n, contact_number_most);
  }
}

}  // namespace
}  // namespace beeplo::qso
