/*
 * Draws the closing screen of a contact on fixed rows: the log table from row 5, its score on row
 * 11, the sending from row 13 and the contact number on row 21. contact_check_show gets its
 * results from log_check and sending_summary first and then formats them. In the sending part
 * `row` moves on only when a line is drawn, so an absent line leaves no gap.
 */
#include "qso/contact_check_screen.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "morse/over_receiver.h"
#include "morse/sending_report.h"
#include "qso/contact_check.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/screen_text.h"

namespace beeplo {

namespace {

constexpr std::uint8_t bright = attribute_normal | attribute_bright;

const char* check_text(qso::FieldCheck check) {
  switch (check) {
    case qso::FieldCheck::right:
      return "right";
    case qso::FieldCheck::wrong:
      return "wrong";
    case qso::FieldCheck::empty:
      return "not logged";
    case qso::FieldCheck::not_sent:
      return "not sent";
  }
  return "";
}

// Items joined by ", " and cut to fit `width` with "..." at the end.
std::string list_fit(const std::vector<std::string>& items, std::size_t width) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  // `width` must be at least 3, or the unsigned subtraction wraps. With a width of 62, a longer
  // text keeps 59 characters before the dots, and the cut may fall inside an item.
  if (text.size() > width) text = text.substr(0, width - 3) + "...";
  return text;
}

std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

void contact_check_show(const qso::Contact& contact, const ContactResult& result) {
  full_frame("* * * *  Q S O :  T H E   C O N T A C T   C H E C K E D  * * * *");
  const qso::LogCheck log = qso::log_check(result.log, contact.sent());
  const qso::SendingSummary sending = qso::sending_summary(contact, result.timing);
  text_put(5, 5, 72, "            Logged              Sent                Check", bright);
  // Holds pointers into `log`, which must stay alive while the table is drawn. The order here is
  // the order on the screen.
  const std::array<std::pair<const char*, const qso::FieldResult*>, 4> fields = {{
      {"Call", &log.call},
      {"RST", &log.report},
      {"Name", &log.name},
      {"QTH", &log.location},
  }};
  int row = 6;
  for (const auto& [label, field] : fields) {
    // Whatever is not right is shown bright, a field that was not sent included.
    const bool right = field->check == qso::FieldCheck::right;
    text_put(row, 5, 12, label);
    text_put(row, 17, 19, field->logged);
    text_put(row, 37, 19, field->sent);
    text_put(row, 57, 20, check_text(field->check), right ? attribute_normal : bright);
    ++row;
  }
  // The loop leaves `row` at 10, so the score stands on row 11 with an empty row above it.
  text_put(row + 1, 5, 72, "Log: " + std::to_string(log.right_count()) + " of 4 right");

  row = 13;
  std::string overs =
      "Your sending: " + std::to_string(sending.overs) + " over" + (sending.overs == 1 ? "" : "s");
  const qso::SpeedFigures& speed = sending.speed;
  std::vector<std::string> report;
  // `report` stays empty when nothing was keyed and may also come back empty. Both cases fall
  // through to the figures from the summary.
  if (!result.keyed.empty()) {
    report = sending_report_lines(sending_report(result.keyed, key_sample_ms()), 72);
  }
  if (!report.empty()) {
    overs += ", " + report[0];
    text_put(row++, 5, 72, overs, bright);
    // The first report line took row 13, so at most three more fit, on rows 14 to 16. With the
    // four possible lines below, the part then ends on row 20, just above the contact number.
    for (std::size_t i = 1; i < report.size() && row <= 16; ++i) text_put(row++, 5, 72, report[i]);
  } else if (speed.samples > 0) {
    overs += ", " + one_decimal(speed.wpm) + " wpm (" + one_decimal(speed.wpm_low) + " to " +
             one_decimal(speed.wpm_high) + ", spread " + one_decimal(speed.wpm_spread) + ")";
  } else {
    overs += ", typed: no speed measured";
  }
  // The report branch has already drawn `overs`, so this covers the two other cases.
  if (report.empty()) text_put(row++, 5, 72, overs, bright);
  // A ratio of 0 means that dots or dashes were absent, so there is nothing to compare.
  if (report.empty() && speed.elements > 0 && speed.dash_dot_ratio > 0) {
    text_put(row++, 5, 72,
             "Dashes " + one_decimal(speed.dash_dot_ratio) + " dots long (3 is even), elements " +
                 one_decimal(speed.element_spread_percent) + " % apart from even");
  }
  std::vector<std::string> missing;
  for (const qso::ContactPart part : sending.missing) {
    missing.emplace_back(qso::contact_part_name(part));
  }
  // The widths given to list_fit are what the label leaves of 72 columns: "Missing: " takes 9 and
  // leaves 63, "Not read: " leaves 62 and "Wrong calls: " leaves 59. A changed label needs a
  // changed width.
  text_put(row++, 5, 72,
           missing.empty() ? std::string("Every part of a contact sent: calls, RST, name, QTH, end")
                           : "Missing: " + list_fit(missing, 63));
  if (!sending.unread.empty()) {
    std::vector<std::string> words;
    for (const qso::OverWord& w : sending.unread) {
      words.push_back(w.word + " (over " + std::to_string(w.over) + ")");
    }
    text_put(row++, 5, 72, "Not read: " + list_fit(words, 62));
  }
  if (!sending.wrong_calls.empty()) {
    std::vector<std::string> calls;
    for (const qso::OverWord& w : sending.wrong_calls) {
      calls.push_back(w.word + " for " + w.meant + " (over " + std::to_string(w.over) + ")");
    }
    text_put(row++, 5, 72, "Wrong calls: " + list_fit(calls, 59));
  }
  // This label takes 41 columns, so a list of 30 still fits in the 72.
  if (!sending.reversed_calls.empty()) {
    std::vector<std::string> numbers;
    for (const int over : sending.reversed_calls) numbers.push_back(std::to_string(over));
    text_put(row++, 5, 72, "Own call first (\"mine DE yours\") in over " + list_fit(numbers, 30));
  }
  text_put(21, 5, 72,
           "Contact number " + std::to_string(contact.setup().seed) +
               ": Replay a Contact with it holds it again");
  // Drawn last, since key_wait then holds the finished screen until a key comes.
  text_put(24, centred_column(7), 7, "< KEY >");
  key_wait();
}

}  // namespace beeplo
