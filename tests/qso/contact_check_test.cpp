/*
 * Checks how a finished practice contact is judged: the log against what the station sent, the
 * keying speed from measured times, and the operator's own sending. The contacts are played by
 * passing the operator's overs as text; log_check then takes the contact's sent record, and
 * sending_summary takes the contact itself with the measurements. Information that was never sent
 * or measured has its own result and does not count as an error.
 */
#include "qso/contact_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace beeplo::qso {
namespace {

// A contact in which the operator W1AW answers DL1ABC's CQ.
Contact dl1abc(std::uint64_t seed) {
  // The contact is returned already started, so a test can go straight on with the operator's
  // first over.
  ContactSetup setup;
  setup.operator_call = "W1AW";
  setup.stations = {{"DL1ABC", "Fed. Rep. of Germany", "EU"}};
  setup.seed = seed;
  Contact c(setup);
  c.start();
  return c;
}

// The location is held twice, in full and as the city alone, and a log entry that matches either
// of them is right.
const SentRecord sent{"DL1ABC/P", 579, "HANS", "BOSTON MA", "BOSTON"};

TEST(LogCheckTest, ChecksEachFieldAgainstWhatWasSent) {
  struct Case {
    LogEntry entry;
    FieldCheck call, report, name, location;
  };
  // In the third case the N of 57N is the usual short form of 9 in Morse. A state without its city
  // is wrong, and an entry of blanks alone counts as empty.
  const Case cases[] = {
      {{"DL1ABC/P", "579", "HANS", "BOSTON MA"},
       FieldCheck::right,
       FieldCheck::right,
       FieldCheck::right,
       FieldCheck::right},
      // Case, spaces and punctuation do not count; the city without its state.
      {{" dl1abc/p ", " 579", "Hans", "boston"},
       FieldCheck::right,
       FieldCheck::right,
       FieldCheck::right,
       FieldCheck::right},
      {{"DL1ABC/P", "57N", "HANS", "Boston, MA"},
       FieldCheck::right,
       FieldCheck::right,
       FieldCheck::right,
       FieldCheck::right},
      {{"DL1ABC", "599", "HANZ", "BOSTN"},
       FieldCheck::wrong,
       FieldCheck::wrong,
       FieldCheck::wrong,
       FieldCheck::wrong},
      {{"DL1ABC/P", "5", "HANS", "MA"},
       FieldCheck::right,
       FieldCheck::wrong,
       FieldCheck::right,
       FieldCheck::wrong},
      {{"", "  ", "", ""},
       FieldCheck::empty,
       FieldCheck::empty,
       FieldCheck::empty,
       FieldCheck::empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.call + "|" + c.entry.report + "|" + c.entry.name + "|" + c.entry.location);
    const LogCheck check = log_check(c.entry, sent);
    EXPECT_EQ(check.call.check, c.call);
    EXPECT_EQ(check.report.check, c.report);
    EXPECT_EQ(check.name.check, c.name);
    EXPECT_EQ(check.location.check, c.location);
  }
  const LogCheck all = log_check({"DL1ABC/P", "579", "HANS", "BOSTON"}, sent);
  EXPECT_EQ(all.right_count(), 4);
  EXPECT_EQ(all.report.sent, "579");
  // The sent text is the full location even though the shorter city was logged and accepted.
  EXPECT_EQ(all.location.sent, "BOSTON MA");
  EXPECT_EQ(all.location.logged, "BOSTON");

  // What the station never sent cannot be right or wrong.
  const LogCheck early = log_check({"DL1ABC", "599", "HANS", "BOSTON"}, {"DL1ABC", 0, "", "", ""});
  // A report of 0 and empty strings stand for what was not sent. That outranks the entry, so the
  // logged 599 is neither right nor wrong.
  EXPECT_EQ(early.call.check, FieldCheck::right);
  EXPECT_EQ(early.report.check, FieldCheck::not_sent);
  EXPECT_EQ(early.name.check, FieldCheck::not_sent);
  EXPECT_EQ(early.location.check, FieldCheck::not_sent);
}

TEST(LogCheckTest, AWholeContactsLog) {
  Contact c = dl1abc(3);
  // This single over is enough for the station to send its report, name and city, which the log
  // then repeats in lower case for the call and as the city alone.
  c.operator_over("DL1ABC DE W1AW K");
  const Station& s = c.station();
  const LogCheck check = log_check({"dl1abc", std::to_string(s.report), s.name, s.city}, c.sent());
  EXPECT_EQ(check.right_count(), 4);

  // Ended at the CQ: only the call was sent.
  Contact early = dl1abc(3);
  early.end();
  const LogCheck nothing = log_check({"DL1ABC", "599", "X", "Y"}, early.sent());
  EXPECT_EQ(nothing.call.check, FieldCheck::right);
  EXPECT_EQ(nothing.name.check, FieldCheck::not_sent);
}

TEST(SpeedFiguresTest, SpeedAndSpreadFromTheReceiversMeasurements) {
  // Unit estimates of 60, 60 and 40 ms: 20, 20 and 30 wpm.
  const SpeedFigures units = speed_figures({{60, 60, 40, 0, -5}, {}});
  // The estimates 0 and -5 are no possible lengths and are left out, so three samples remain. The
  // speed is 1200 divided by the unit in ms.
  EXPECT_EQ(units.samples, 3);
  EXPECT_NEAR(units.wpm, 70.0 / 3, 1e-9);
  // This is the deviation over all samples, divided by 3 and not by 2: the squares 11.1, 11.1 and
  // 44.4 have the mean 22.2, whose root is 4.714.
  EXPECT_NEAR(units.wpm_spread, 4.714045, 1e-6);
  EXPECT_DOUBLE_EQ(units.wpm_low, 20);
  EXPECT_DOUBLE_EQ(units.wpm_high, 30);
  EXPECT_EQ(units.elements, 0);

  // Even keying: dots of 60 ms and dashes of 180 ms are 20 wpm, ratio 3.
  const std::vector<KeyedElement> even = {{60, false}, {180, true}, {60, false}, {180, true}};
  const SpeedFigures elements = speed_figures({{}, even});
  // Without unit estimates each element gives a sample, a dash counting as three units: 180 / 3 =
  // 60 ms.
  EXPECT_EQ(elements.samples, 4);
  EXPECT_NEAR(elements.wpm, 20, 1e-9);
  EXPECT_NEAR(elements.wpm_spread, 0, 1e-9);
  EXPECT_NEAR(elements.dash_dot_ratio, 3, 1e-9);
  EXPECT_NEAR(elements.element_spread_percent, 0, 1e-9);

  // Heavy dashes: the ratio shows it; the unit estimates give the speed.
  const SpeedFigures heavy =
      speed_figures({{50}, {{50, false}, {250, true}, {50, false}, {250, true}}});
  EXPECT_EQ(heavy.samples, 1);
  EXPECT_NEAR(heavy.wpm, 24, 1e-9);
  EXPECT_NEAR(heavy.dash_dot_ratio, 5, 1e-9);
  // Per unit the dots give 50 ms and the dashes 250 / 3 = 83.3 ms. The mean is 66.7 and the
  // deviation 16.7, which is 25 percent of it.
  EXPECT_NEAR(heavy.element_spread_percent, 25, 1e-9);

  EXPECT_EQ(speed_figures({}).samples, 0) << "nothing measured: unknown";
}

TEST(SendingSummaryTest, MissingPartsUnreadWordsAndWrongCalls) {
  Contact c = dl1abc(5);
  c.operator_over("DL1ABD DE W1AW K");  // a wrong call, answered with ??
  c.operator_over("DL1ABC DE W1AX K");  // the own call wrong
  c.operator_over("DL1ABC DE W1AW K");
  c.operator_over("W1AW DE DL1ABC UR 599 599 XQZV QTH BOSTON KN");  // reversed; no name
  c.end();

  // Overs are numbered from 1. The calls are not missing, because the third over gave both
  // correctly. The end is missing although the contact was ended, since no over contained a
  // closing.
  const SendingSummary summary = sending_summary(c, {{60, 50}, {}});
  EXPECT_EQ(summary.overs, 4);
  EXPECT_EQ(summary.missing, (std::vector<ContactPart>{ContactPart::name, ContactPart::end}));
  ASSERT_EQ(summary.unread.size(), 1u);
  EXPECT_EQ(summary.unread[0].over, 4);
  EXPECT_EQ(summary.unread[0].word, "XQZV");
  ASSERT_EQ(summary.wrong_calls.size(), 2u);
  EXPECT_EQ(summary.wrong_calls[0].over, 1);
  EXPECT_EQ(summary.wrong_calls[0].word, "DL1ABD");
  EXPECT_EQ(summary.wrong_calls[0].meant, "DL1ABC");
  EXPECT_EQ(summary.wrong_calls[1].over, 2);
  EXPECT_EQ(summary.wrong_calls[1].meant, "W1AW");
  EXPECT_EQ(summary.reversed_calls, std::vector<int>{4});
  EXPECT_EQ(summary.speed.samples, 2);
  EXPECT_EQ(contact_part_name(ContactPart::qth), "QTH");

  // Only CQ answered with the own call, then ended: everything is missing.
  Contact bare = dl1abc(5);
  // This over gives the own call but not the station's, so the calls still count as missing.
  bare.operator_over("DE W1AW K");
  bare.end();
  EXPECT_EQ(sending_summary(bare, {}).missing,
            (std::vector<ContactPart>{ContactPart::calls, ContactPart::report, ContactPart::name,
                                      ContactPart::qth, ContactPart::end}));
}

}  // namespace
}  // namespace beeplo::qso
