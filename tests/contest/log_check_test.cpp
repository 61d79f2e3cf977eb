// The log check: each kind of error against the stations of a run.
#include "contest/model/log_check.h"

#include <gtest/gtest.h>

namespace beeplo::contest {
namespace {

Station station(const char* call, int nr, bool logged_us, std::int64_t left_ns = 0) {
  Station s;
  s.call = call;
  s.report_text = "5NN";
  s.nr = nr;
  s.logged_us = logged_us;
  s.left_ns = left_ns;
  return s;
}

LogEntry entry(const char* call, const char* exchange, std::int64_t time_ns = 0) {
  LogEntry e;
  e.call = call;
  e.exchange_text = exchange;
  e.exchange = parse_exchange(exchange);
  e.time_ns = time_ns;
  return e;
}

TEST(LogCheckTest, ClassifiesEveryKindOfError) {
  const std::vector<Station> stations = {
      station("K1ABC", 12, true),     station("DL2XYZ", 7, true), station("OH2BH", 301, false),
      station("JA1ZZZ", 45, true, 5), station("VK2AA", 99, true), station("F/G3ABC", 5, true),
  };
  const std::vector<LogEntry> log = {
      entry("K1ABC", "12"),      // good
      entry("DL2XYZ", "5NN 8"),  // another serial
      entry("OH2BH", "301"),     // it never logged the operator
      entry("JA1ZZX", "45", 6),  // busted call: JA1ZZZ was meant
      entry("K1ABC", "12"),      // worked before
      entry("VK2AA", "579 99"),  // another report
      entry("F/G3ABC", "five"),  // an exchange that does not read
      entry("W9NONE", "1"),      // nobody near: the call stays its own
  };
  const RunCheck check = check_log(log, stations, 10);
  ASSERT_EQ(check.qsos.size(), log.size());
  const Verdict expected[] = {
      Verdict::good,      Verdict::wrong_exchange, Verdict::not_in_log,     Verdict::wrong_call,
      Verdict::duplicate, Verdict::wrong_exchange, Verdict::wrong_exchange, Verdict::wrong_call};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(check.qsos[i].verdict, expected[i]) << log[i].call;
  }
  EXPECT_EQ(check.qsos[1].real_exchange, (Exchange{599, 7}));
  EXPECT_EQ(check.qsos[3].real_call, "JA1ZZZ");
  EXPECT_EQ(check.qsos[3].real_exchange, (Exchange{599, 45}));
  EXPECT_EQ(check.qsos[7].real_call, "W9NONE");
  EXPECT_FALSE(check.qsos[7].real_exchange.has_value());

  EXPECT_EQ(check.logged, 8);
  EXPECT_EQ(check.good, 1);
  EXPECT_EQ(check.wrong_calls, 2);
  EXPECT_EQ(check.not_in_log, 1);
  EXPECT_EQ(check.wrong_exchanges, 3);
  EXPECT_EQ(check.duplicates, 1);
  EXPECT_EQ(check.score, 0);  // 1 good, 3 penalties: never below 0
  EXPECT_EQ(check.rate_per_hour, 6);
  EXPECT_EQ(check.raw_rate_per_hour, 48);
}

TEST(LogCheckTest, ScoresGoodQsosLessOneForEachWrongCallOrQsoNotInTheirLog) {
  std::vector<Station> stations;
  std::vector<LogEntry> log;
  const char* calls[] = {"K1AA", "K1BB", "K1CC", "K1DD", "K1EE"};
  for (const char* call : calls) {
    stations.push_back(station(call, 1, true));
    log.push_back(entry(call, "1"));
  }
  stations.push_back(station("K1FF", 1, false));
  log.push_back(entry("K1FF", "1"));  // not in its log
  log.push_back(entry("K1ZZ", "1"));  // wrong call
  log.push_back(entry("K1AA", "1"));  // a duplicate costs nothing more
  const RunCheck check = check_log(log, stations, 30);
  EXPECT_EQ(check.good, 5);
  EXPECT_EQ(check.score, 3);
  EXPECT_EQ(check.rate_per_hour, 10);
  EXPECT_EQ(check_log({}, stations, 0).rate_per_hour, 0);
}

}  // namespace
}  // namespace beeplo::contest
