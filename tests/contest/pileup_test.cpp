// The Pile-Up: each behaviour of the stations as a small scripted run.
#include "contest/model/pileup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "contest/model/morse_timing.h"

namespace beeplo::contest {
namespace {

// Drives a simulated pile-up through short scripted runs and compares what the stations send, how
// their state changes and how the log is checked. Time is a plain nanosecond count handed to each
// call, so no test waits on a real clock. The script helper holds that clock: sending moves it to
// the end of the operator's message, and listening advances the pile-up and moves it past the
// answers. Most tests therefore send a CQ, listen, send again and then look at the stations or the
// check. A fixed order of calls and a configuration without chance behaviour make the expected
// texts exact; later tests switch single behaviours back on.
constexpr std::int64_t ms = ns_per_ms;

// The calls in order, whatever the draw.
CallDraw in_order(std::vector<std::string> calls) {
  // The counter is shared so that copies of the returned function go on from the same place; the
  // lambda could not change a counter captured by value without being mutable. The list must not
  // be empty, as its size is the modulus: with 15 calls the 16th draw gives the first again.
  auto next = std::make_shared<std::size_t>(0);
  return
      [calls = std::move(calls), next](std::uint64_t) { return calls[(*next)++ % calls.size()]; };
}

// Callers that behave the same every time: no LIDs, nobody careless or
// calling twice, no fading; they never call again into silence and never
// give up unless a test says so.
PileupConfig plain_config(int activity) {
  PileupConfig config;
  config.my_call = "DL1ABC";
  config.wpm = 25;
  config.activity = activity;
  config.fading = false;
  Behaviour& b = config.behaviour;
  b.careless_per_mille = 0;
  b.calls_twice_per_mille = 0;
  // Equal limits leave nothing to draw. Ten minutes is far beyond the silences in the tests that
  // keep this value, so a second call there comes from something the operator sent.
  b.recall_min_ms = b.recall_max_ms = 600'000;
  b.patience_min = b.patience_max = 50;
  return config;
}

// The order matters: a run with activity 2 starts with K1ABC and DL2XYZ, and F/G3ABC and K1ABD are
// next in line. K1ABC and K1ABD differ in one letter, which the tests of near calls depend on.
// Moving an entry changes the expected answers of many tests.
const std::vector<std::string> calls = {"K1ABC",  "DL2XYZ", "F/G3ABC", "K1ABD", "JA1ZZZ",
                                        "OH2BH",  "VK2AA",  "W9XX",    "UA3AA", "EA8/DK1A",
                                        "ZS6ABC", "PY2AA",  "LU1XX",   "VE3ZZ", "I2ABC"};

// A scripted run: the operator sends, then listens to what comes back.
class Script {
 public:
  explicit Script(PileupConfig config, std::vector<std::string> list = calls,
                  std::uint64_t seed = 7)
      : pileup(std::move(config), in_order(std::move(list)), seed, start) {}

  // Sends at the script's time. A message with no text, such as his call with an empty call field,
  // leaves the clock alone. Two sends with no listening between them follow each other directly,
  // which the tests use to make one over of two messages.
  SendResult send(Message message, Fields fields = {}) {
    SendResult result = pileup.send(message, fields, t);
    if (!result.own.text.empty()) t = result.own.end_ns;
    return result;
  }

  // What the stations send in answer ("CALL: text", sorted): every
  // transmission that starts within 1.5 s of now; time goes on to the end
  // of the last of them.
  std::vector<std::string> answers() {
    const std::int64_t window_end = t + 1500 * ms;
    // One step covers the whole window. A transmission that starts inside it is returned even if
    // it ends later, so the clock may still have to move on below.
    const std::vector<Transmission> heard = pileup.advance(window_end);
    std::vector<std::string> texts;
    t = window_end;
    for (const Transmission& transmission : heard) {
      texts.push_back(call_of(transmission.station) + ": " + transmission.text);
      // The next message has to start after the last answer is over, hence the 100 ms on top. An
      // answer ending 1700 ms after listening began puts the clock at 1800 ms; one ending at 1200
      // ms leaves it at the window's end, 1500 ms.
      t = std::max(t, transmission.end_ns + 100 * ms);
      all.push_back(transmission);
    }
    // Sorting drops the order in which the stations started, so expected lists have to be written
    // alphabetically: DL2XYZ before K1ABC.
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  // Searches the pile-up first and then the QRM stations. An unknown id gives "?" instead of a
  // failure, so it shows up in the compared text.
  std::string call_of(int id) const {
    for (const Station& station : pileup.stations()) {
      if (station.id == id) return station.call;
    }
    for (const Station& station : pileup.qrm_stations()) {
      if (station.id == id) return station.call;
    }
    return "?";
  }

  // A missing call fails the test without stopping it, and the first station stands in so that
  // there is something to refer to. That needs at least one station in the run.
  const Station& station(const std::string& call) const {
    for (const Station& station : pileup.stations()) {
      if (station.call == call) return station;
    }
    ADD_FAILURE() << "no station " << call;
    return pileup.stations().front();
  }

  std::string exchange_of(const std::string& call) const {
    return call + ": " + station(call).exchange_text();
  }

  int active() const {
    return static_cast<int>(std::count_if(pileup.stations().begin(), pileup.stations().end(),
                                          [](const Station& station) { return station.active(); }));
  }

  static constexpr std::int64_t start = 1'000 * ns_per_s;
  // The script's clock. Tests add to it to let silence pass; the pile-up does not see the added
  // time until the next send or listen.
  std::int64_t t = start;
  Pileup pileup;
  // Stations' transmissions gathered by answers(), in the order returned. The operator's own
  // messages are not among them.
  std::vector<Transmission> all;
};

using Texts = std::vector<std::string>;

TEST(PileupTest, TheRightCallIsAnsweredWithTheExchangeAndEnterLogsIt) {
  Script run(plain_config(2));
  EXPECT_EQ(run.pileup.enter_message({}), Message::cq);
  EXPECT_EQ(run.send(Message::enter).own.text, "CQ DL1ABC TEST");
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "K1ABC: K1ABC"}));

  // Typed in lower case on purpose: the message sent and the log entry both have the call in
  // capitals.
  Fields fields{"k1abc", ""};
  EXPECT_EQ(run.pileup.enter_message(fields), Message::call_and_exchange);
  EXPECT_EQ(run.send(Message::enter, fields).own.text, "K1ABC 5NN 001");
  EXPECT_EQ(run.answers(), Texts{run.exchange_of("K1ABC")});
  // The exchange has been sent but the exchange field is still empty, so Enter now asks for the
  // number instead of logging.
  EXPECT_EQ(run.pileup.enter_message(fields), Message::nr_query);

  // Takes the number the station really holds, so that the check can find the entry good.
  fields.exchange = std::to_string(run.station("K1ABC").nr);
  const SendResult tu = run.send(Message::enter, fields);
  EXPECT_EQ(tu.message, Message::tu_and_log);
  EXPECT_EQ(tu.own.text, "TU DL1ABC");
  ASSERT_TRUE(tu.logged.has_value());
  EXPECT_EQ(tu.logged->call, "K1ABC");
  EXPECT_EQ(tu.logged->serial, 1);
  EXPECT_EQ(run.pileup.serial(), 2);
  EXPECT_EQ(run.station("K1ABC").state, StationState::logged);
  EXPECT_TRUE(run.station("K1ABC").logged_us);
  // The TU opens the frequency: the other caller calls again, and a new one
  // keeps the pile-up at two.
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "F/G3ABC: F/G3ABC"}));
  // The logged K1ABC stays in the list of stations but is no longer active; the two counted are
  // DL2XYZ and F/G3ABC.
  EXPECT_EQ(run.active(), 2);

  const RunCheck check = run.pileup.check();
  EXPECT_EQ(check.good, 1);
  EXPECT_EQ(check.score, 1);
}

TEST(PileupTest, TheOperatorsMessageFollowsTheOneStillBeingSent) {
  Script run(plain_config(1));
  // Goes to the pile-up directly, so the script's clock stays at the start and the next message
  // can be sent while the CQ is still running.
  const SendResult cq = run.pileup.send(Message::cq, {}, run.t);
  EXPECT_EQ(cq.own.start_ns, run.t);
  EXPECT_EQ(cq.own.end_ns, run.t + duration_ns_at_wpm("CQ DL1ABC TEST", 25));
  EXPECT_EQ(cq.own.wpm, 25);
  EXPECT_EQ(cq.own.station, 0);
  const SendResult more = run.pileup.send(Message::my_call, {}, run.t + 100 * ms);
  // The second message is asked for 100 ms into the CQ but waits for its end and then a word space
  // of seven units. At 25 wpm a unit is 48 ms, so the gap is 336 ms.
  EXPECT_EQ(more.own.start_ns, cq.own.end_ns + 7 * unit_ns_at_wpm(25));
  // With no call typed there is nothing to send, and the result comes back with empty text.
  EXPECT_TRUE(run.pileup.send(Message::his_call, {}, run.t).own.text.empty());
}

TEST(PileupTest, ANearlyRightCallIsAnsweredWithTheCallRepeatedForTheCorrection) {
  Script run(plain_config(2));
  run.send(Message::cq);
  run.answers();
  // One letter off K1ABC and further from DL2XYZ, so one caller alone takes it as meant for
  // itself. It gives its call twice, then the exchange, since Enter had sent the operator's
  // exchange too.
  Fields fields{"K1ABX", ""};
  run.send(Message::enter, fields);
  const std::string exchange = run.station("K1ABC").exchange_text();
  EXPECT_EQ(run.answers(), Texts{"K1ABC: K1ABC K1ABC " + exchange});

  // AGN brings that whole answer again; NR? only the exchange.
  run.send(Message::agn);
  EXPECT_EQ(run.answers(), Texts{"K1ABC: K1ABC K1ABC " + exchange});
  run.send(Message::nr_query);
  EXPECT_EQ(run.answers(), Texts{"K1ABC: " + exchange});

  // The call field now differs from the call that was sent, so Enter puts the corrected call in
  // front of the TU.
  fields = {"K1ABC", std::to_string(run.station("K1ABC").nr)};
  EXPECT_EQ(run.pileup.enter_message(fields), Message::corrected_tu_and_log);
  const SendResult tu = run.send(Message::enter, fields);
  EXPECT_EQ(tu.own.text, "K1ABC TU DL1ABC");
  ASSERT_TRUE(tu.logged.has_value());
  EXPECT_EQ(run.pileup.check().good, 1);
}

TEST(PileupTest, ABustedCallLeftUncorrectedIsAWrongCallInTheCheck) {
  Script run(plain_config(2));
  run.send(Message::cq);
  run.answers();
  run.send(Message::enter, {"K1ABX", ""});
  run.answers();
  // The number is right and the call is still wrong, so the verdict can come from the call alone.
  run.send(Message::enter, {"K1ABX", std::to_string(run.station("K1ABC").nr)});
  EXPECT_EQ(run.pileup.log().size(), 1U);
  // The station has the QSO: it heard the report and the TU.
  EXPECT_TRUE(run.station("K1ABC").logged_us);
  const RunCheck check = run.pileup.check();
  ASSERT_EQ(check.qsos.size(), 1U);
  EXPECT_EQ(check.qsos[0].verdict, Verdict::wrong_call);
  // The check still finds out which station was worked, although the logged call belongs to nobody
  // in the run.
  EXPECT_EQ(check.qsos[0].real_call, "K1ABC");
  EXPECT_EQ(check.score, 0);
}

TEST(PileupTest, PortableAndPrefixedCallsAreCorrectedLikeAnyNearlyRightCall) {
  Script run(plain_config(3));
  run.send(Message::cq);
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "F/G3ABC: F/G3ABC", "K1ABC: K1ABC"}));
  // The prefix F/ is missing, yet the station knows itself. It answers with its call only, without
  // an exchange, because the operator sent none.
  run.send(Message::his_call, {"G3ABC", ""});
  EXPECT_EQ(run.answers(), Texts{"F/G3ABC: F/G3ABC F/G3ABC"});
  run.send(Message::enter, {"F/G3ABC", ""});
  EXPECT_EQ(run.answers(), Texts{run.exchange_of("F/G3ABC")});
}

TEST(PileupTest, AWrongCallIsIgnored) {
  Script run(plain_config(2));
  run.send(Message::cq);
  run.answers();
  // Too far from both calls to be taken for either. Neither caller answers, and both stay in the
  // calling state instead of leaving.
  run.send(Message::enter, {"W9QQQ", ""});
  EXPECT_EQ(run.answers(), Texts{});
  EXPECT_EQ(run.station("K1ABC").state, StationState::calling);
  EXPECT_EQ(run.station("DL2XYZ").state, StationState::calling);
}

TEST(PileupTest, TwoSimilarCallersBothAnswerAPartialAndTheOneNotWorkedCallsAgain) {
  // A list of its own, so that the two similar calls are both on the air from the start.
  Script run(plain_config(3), {"K1ABC", "K1ABD", "DL2XYZ", "JA1ZZZ", "OH2BH"});
  run.send(Message::cq);
  run.answers();
  // A question mark in the call makes Enter send the call alone; no exchange goes out to a caller
  // not yet known.
  EXPECT_EQ(run.pileup.enter_message({"k1ab?", ""}), Message::his_call);
  run.send(Message::enter, {"k1ab?", ""});
  EXPECT_EQ(run.answers(), (Texts{"K1ABC: K1ABC K1ABC", "K1ABD: K1ABD K1ABD"}));
  // The full call is meant alone, however close the other is.
  run.send(Message::enter, {"K1ABC", ""});
  EXPECT_EQ(run.answers(), Texts{run.exchange_of("K1ABC")});
  run.send(Message::enter, {"K1ABC", std::to_string(run.station("K1ABC").nr)});
  // JA1ZZZ is the new caller that takes K1ABC's place and keeps the activity at three.
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "JA1ZZZ: JA1ZZZ", "K1ABD: K1ABD"}));
}

// A call that fits two callers, sent with the exchange, works neither of
// them unasked: both repeat their calls and neither has the exchange.
TEST(PileupTest, ANearCallFittingTwoCallersSentWithTheExchangeWorksNeither) {
  struct Case {
    const char* name;
    std::vector<std::pair<Message, std::string>> sent;  // sent at once: one over
  };
  const Case cases[] = {
      {"a part of both, by Enter", {{Message::enter, "K1AB"}}},
      {"one off both, by Enter", {{Message::enter, "K1ABX"}}},
      {"one off both, F5 then F2", {{Message::his_call, "K1ABX"}, {Message::exchange, "K1ABX"}}},
      {"a partial of both, F5 then F2", {{Message::his_call, "K1AB?"}, {Message::exchange, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script run(plain_config(3), {"K1ABC", "K1ABD", "DL2XYZ", "JA1ZZZ", "OH2BH"});
    run.send(Message::cq);
    run.answers();
    // No listening between the sends, so the stations get F5 and F2 as one over, just as they get
    // Enter's call and exchange.
    for (const auto& [message, call] : c.sent) run.send(message, {call, ""});
    EXPECT_EQ(run.answers(), (Texts{"K1ABC: K1ABC K1ABC", "K1ABD: K1ABD K1ABD"}));
    for (const char* call : {"K1ABC", "K1ABD"}) {
      // Had either station taken the exchange, the operator could log a QSO with a caller he had
      // not picked out.
      EXPECT_FALSE(run.station(call).got_exchange) << call;
      EXPECT_NE(run.station(call).state, StationState::working) << call;
    }
  }
}

// A call in the log is a dupe as soon as it is typed, and logged again it is
// a duplicate in the check, whatever exchange it was logged with.
TEST(PileupTest, ACallLoggedAgainIsADupeWhateverTheExchange) {
  struct Case {
    const char* name;
    std::string typed_again;      // the call as typed the second time
    std::string second_exchange;  // relative: "same", "other", "bad"
  };
  const Case cases[] = {
      {"the same exchange", "K1ABC", "same"},
      {"another serial", "k1abc", "other"},
      {"an exchange that does not read", " K1ABC ", "bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script run(plain_config(2));
    run.send(Message::cq);
    run.answers();
    const std::string nr = std::to_string(run.station("K1ABC").nr);
    EXPECT_FALSE(run.pileup.is_dupe("K1ABC"));
    run.send(Message::enter, {"K1ABC", ""});
    run.answers();
    run.send(Message::enter, {"K1ABC", nr});
    ASSERT_EQ(run.pileup.log().size(), 1U);
    // Case and surrounding blanks do not count when a typed call is compared with the log.
    EXPECT_TRUE(run.pileup.is_dupe(c.typed_again));
    EXPECT_FALSE(run.pileup.is_dupe("K1ABD"));
    EXPECT_FALSE(run.pileup.is_dupe("K1AB?"));
    // Adding a digit always gives another number: 12 becomes 121. The word "five" does not read as
    // a number at all.
    const std::string exchange = c.second_exchange == "same"    ? nr
                                 : c.second_exchange == "other" ? nr + "1"
                                                                : "five";
    // Logs straight away without sending, so the second entry depends on nothing the station does.
    run.pileup.log_qso({c.typed_again, exchange}, run.t);
    const RunCheck check = run.pileup.check();
    ASSERT_EQ(check.qsos.size(), 2U);
    EXPECT_EQ(check.qsos[0].verdict, Verdict::good);
    EXPECT_EQ(check.qsos[1].verdict, Verdict::duplicate);
    EXPECT_EQ(check.duplicates, 1);
    // The duplicate verdict goes before the exchange: a wrong or unreadable one in the second
    // entry is not counted as well.
    EXPECT_EQ(check.wrong_exchanges, 0);
  }
}

// Cut numbers both ways: the operator's serial sent cut when set, callers
// sending theirs cut, and the cut exchange typed back logging a good QSO.
TEST(PileupTest, CutNumbersAreSentAndTakenBothWays) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "in full");
    PileupConfig config = plain_config(2);
    config.cut_numbers = cut;
    // 1000 per mille makes each caller cut its numbers and 0 makes none do so, leaving nothing to
    // chance.
    config.behaviour.cut_numbers_per_mille = cut ? 1000 : 0;
    Script run(config);
    run.send(Message::cq);
    run.answers();
    EXPECT_EQ(run.send(Message::enter, {"K1ABC", ""}).own.text,
              cut ? "K1ABC 5NN TT1" : "K1ABC 5NN 001");
    const Station& k1abc = run.station("K1ABC");
    const std::string sent = serial_text(k1abc.nr, cut);
    const Texts answer = run.answers();
    EXPECT_EQ(answer,
              Texts{"K1ABC: " + k1abc.report_text + " " + (cut ? sent : std::to_string(k1abc.nr))});
    // The exchange typed as heard.
    run.send(Message::enter, {"K1ABC", answer[0].substr(answer[0].find(' ') + 1)});
    EXPECT_EQ(run.pileup.check().good, 1);
  }
}

// CQ WW: the operator sends his CQ zone, the callers theirs from the
// country list; the log's score counts as it stands.
TEST(PileupTest, InCqWwTheZonesAreTheExchange) {
  PileupConfig config = plain_config(2);
  config.contest = ContestKind::cqww;
  config.place_of = [](std::string_view call) -> std::optional<Place> {
    if (call.starts_with("DL")) return Place{"Germany", callbook::Continent::europe, 14};
    if (call.starts_with("K")) return Place{"United States", callbook::Continent::north_america, 5};
    return std::nullopt;  // DL2XYZ's zone is drawn
  };
  Script run(config);
  run.send(Message::cq);
  run.answers();
  EXPECT_EQ(run.send(Message::enter, {"K1ABC", ""}).own.text, "K1ABC 5NN 14");
  const Station& k1abc = run.station("K1ABC");
  EXPECT_EQ(k1abc.nr, 5);
  EXPECT_EQ(run.answers(), Texts{"K1ABC: " + k1abc.report_text + " 5"});
  run.send(Message::enter, {"K1ABC", "5NN 5"});
  // One QSO, three points, two multipliers and the total of six. The claimed score is the same as
  // the checked one here because the only entry is good.
  EXPECT_EQ(run.pileup.claimed(), (ContestScore{1, 3, 2, 6}));
  const RunCheck check = run.pileup.check();
  EXPECT_EQ(check.good, 1);
  EXPECT_EQ(check.score, 6);  // 3 points x (zone 5 + United States)
  EXPECT_EQ(run.pileup.best_entry(0).mode, Mode::pile_up_cqww);
  // The zone set is sent rather than the country's.
  config.my_zone = 3;
  // The serial passed in plays no part in this contest; the zone set replaces the 14 looked up for
  // DL1ABC.
  EXPECT_EQ(Script(config).pileup.exchange_text(1), "5NN 3");
}

TEST(PileupTest, QueryAndAgnBringRepeats) {
  Script run(plain_config(2));
  run.send(Message::cq);
  run.answers();
  // Nobody worked yet: the callers send their calls again.
  run.send(Message::query);
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "K1ABC: K1ABC"}));
  run.send(Message::enter, {"K1ABC", ""});
  run.answers();
  // In the QSO: the station worked sends its last message again.
  for (const Message message : {Message::query, Message::agn}) {
    run.send(message);
    EXPECT_EQ(run.answers(), Texts{run.exchange_of("K1ABC")});
  }
  // One repeat for the query while K1ABC was still calling, and two inside the QSO.
  EXPECT_EQ(run.station("K1ABC").repeats, 3);
}

TEST(PileupTest, ACallerNotCopiedSlowsDownAfterTwoOrThreeTriesUnlessCareless) {
  for (const bool careless : {false, true}) {
    PileupConfig config = plain_config(4);
    config.behaviour.careless_per_mille = careless ? 1000 : 0;
    Script run(config);
    run.send(Message::cq);
    run.answers();
    // The CQ and three queries bring four calls from each station, enough to see the slower speed
    // whether it sets in after two or three.
    for (int i = 0; i < 3; ++i) {
      run.send(Message::query);
      run.answers();
    }
    for (const Station& station : run.pileup.stations()) {
      std::vector<int> speeds;
      for (const Transmission& transmission : run.all) {
        if (transmission.station == station.id) speeds.push_back(transmission.wpm);
      }
      ASSERT_EQ(speeds.size(), 4U) << station.call;
      const int first = speeds.front();
      // A quarter slower, but by at least 2 wpm, in whole numbers: 25 wpm drops by 6 to 19.
      const int slow = first - std::max(2, first / 4);
      for (std::size_t i = 0; i < speeds.size(); ++i) {
        // Call i is its repeat i: slower from repeat slowdown_after on.
        const bool slowed = !careless && static_cast<int>(i) >= station.slowdown_after;
        EXPECT_EQ(speeds[i], slowed ? slow : first)
            << station.call << " call " << i << " careless " << careless;
      }
    }
  }
}

TEST(PileupTest, CallAndExchangeSentBeforeAnyAnswerAreOneOver) {
  Script run(plain_config(2));
  run.send(Message::cq);
  run.answers();
  run.send(Message::his_call, {"K1ABC", ""});
  run.send(Message::exchange);  // at once, before K1ABC answers the call
  EXPECT_EQ(run.answers(), Texts{run.exchange_of("K1ABC")});
  EXPECT_TRUE(run.station("K1ABC").got_exchange);
  run.send(Message::tu);
  // Checked without listening first: the station logs the QSO when the TU is sent, not when time
  // next advances.
  EXPECT_EQ(run.station("K1ABC").state, StationState::logged);
}

TEST(PileupTest, AnExchangeAfterTheStationsOwnBringsTuAndTheQso) {
  Script run(plain_config(2));
  run.send(Message::cq);
  run.answers();
  run.send(Message::his_call, {"K1ABC", ""});
  EXPECT_EQ(run.answers(), Texts{run.exchange_of("K1ABC")});
  // The station answers its call with its own exchange before it has the operator's, so the QSO is
  // still open on its side.
  EXPECT_FALSE(run.station("K1ABC").got_exchange);
  run.send(Message::exchange);
  EXPECT_EQ(run.answers(), Texts{"K1ABC: TU"});
  EXPECT_TRUE(run.station("K1ABC").logged_us);
}

TEST(PileupTest, ATuWithoutTheExchangeGetsNrAndIsNotInTheirLog) {
  Script run(plain_config(2));
  run.send(Message::cq);
  run.answers();
  run.send(Message::his_call, {"K1ABC", ""});
  run.answers();
  const Fields fields{"K1ABC", std::to_string(run.station("K1ABC").nr)};
  // Enter goes by the filled fields here, although the operator's exchange was never sent.
  EXPECT_EQ(run.pileup.enter_message(fields), Message::tu_and_log);
  run.send(Message::enter, fields);
  EXPECT_EQ(run.answers(), Texts{"K1ABC: NR?"});
  // The new CQ leaves the QSO unfinished, so the station keeps no record of it and the operator's
  // entry counts as not in the log.
  run.send(Message::cq);  // the operator goes on without sending it
  run.answers();
  EXPECT_FALSE(run.station("K1ABC").logged_us);
  const RunCheck check = run.pileup.check();
  EXPECT_EQ(check.not_in_log, 1);
  EXPECT_EQ(check.good, 0);
}

TEST(PileupTest, LidsCallOutOfTurn) {
  for (const bool lids : {false, true}) {
    PileupConfig config = plain_config(2);
    config.lids = lids;
    // Set in both rounds, so the lids switch alone decides whether DL2XYZ calls over K1ABC's
    // exchange.
    config.behaviour.lid_per_mille = 1000;
    Script run(config);
    run.send(Message::cq);
    run.answers();
    run.send(Message::enter, {"K1ABC", ""});
    const Texts expected =
        lids ? Texts{"DL2XYZ: DL2XYZ", run.exchange_of("K1ABC")} : Texts{run.exchange_of("K1ABC")};
    EXPECT_EQ(run.answers(), expected) << "lids " << lids;
  }
}

TEST(PileupTest, CallersGiveUpAfterTheirPatienceAndNewOnesKeepTheActivity) {
  PileupConfig config = plain_config(2);
  // Two calls each. They answer the first two CQs, and the third finds both gone and two new
  // callers in their places.
  config.behaviour.patience_min = config.behaviour.patience_max = 2;
  Script run(config);
  run.send(Message::cq);
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "K1ABC: K1ABC"}));
  run.send(Message::cq);
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "K1ABC: K1ABC"}));
  run.send(Message::cq);
  EXPECT_EQ(run.answers(), (Texts{"F/G3ABC: F/G3ABC", "K1ABD: K1ABD"}));
  EXPECT_EQ(run.station("K1ABC").state, StationState::gone);
  EXPECT_EQ(run.active(), 2);
}

TEST(PileupTest, CallersCallAgainIntoSilenceButWaitWhileAnotherIsWorked) {
  PileupConfig config = plain_config(2);
  config.behaviour.recall_min_ms = 2000;
  config.behaviour.recall_max_ms = 2000;
  Script run(config);
  run.send(Message::cq);
  run.answers();
  // The clock jumps without advancing the pile-up; answers() then covers 4 s in one step, enough
  // for one call after the 2 s silence.
  run.t += 2500 * ms;  // the operator says nothing
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "K1ABC: K1ABC"}));
  EXPECT_EQ(run.station("K1ABC").calls, 2);
  // A wrong call starts no QSO: after a silence they call again.
  run.send(Message::enter, {"W9QQQ", ""});
  // The 1.5 s window is shorter than the 2 s they wait, so they are still quiet; the extra second
  // below brings the calls in.
  EXPECT_EQ(run.answers(), Texts{});
  run.t += 1000 * ms;
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "K1ABC: K1ABC"}));
  run.send(Message::enter, {"K1ABC", ""});
  run.answers();
  // Five times the recall delay, yet DL2XYZ stays quiet while K1ABC is in a QSO.
  run.t += 10'000 * ms;
  EXPECT_EQ(run.answers(), Texts{});
  // Once after the CQ, once into the silence and once after the wrong call.
  EXPECT_EQ(run.station("DL2XYZ").calls, 3);
}

TEST(PileupTest, TheHandKeysOversWorkThePileUpToo) {
  Script run(plain_config(2));
  auto key = [&](const char* decoded, const Fields& fields = {}) {
    const Over over = read_over(decoded, "DL1ABC");
    // Each keyed over is given 2 s, whatever its text; the pile-up takes the start and end from
    // the caller.
    const std::int64_t end = run.t + 2000 * ms;
    const std::optional<LogEntry> logged = run.pileup.keyed(over, fields, run.t, end);
    run.t = end;
    return logged;
  };
  key("cq test dl1abc");
  EXPECT_EQ(run.answers(), (Texts{"DL2XYZ: DL2XYZ", "K1ABC: K1ABC"}));
  key("k1a#c 5nn 001");  // an unreadable letter: a nearly right call
  const std::string exchange = run.station("K1ABC").exchange_text();
  EXPECT_EQ(run.answers(), Texts{"K1ABC: K1ABC K1ABC " + exchange});
  const std::optional<LogEntry> logged =
      key("k1abc tu dl1abc", {"K1ABC", std::to_string(run.station("K1ABC").nr)});
  ASSERT_TRUE(logged.has_value());
  EXPECT_EQ(run.pileup.check().good, 1);
}

// A QSO keyed whole on the hand key with nothing typed is logged with the
// call and the serial keyed; the check compares that serial with the one
// the station copied, and names a station worked but not logged.
TEST(PileupTest, AQsoKeyedWholeIsLoggedWithTheKeyedCallAndSerial) {
  Script run(plain_config(2));
  auto key = [&](const char* decoded) {
    const Over over = read_over(decoded, "DL1ABC");
    const std::int64_t end = run.t + 2000 * ms;
    const std::optional<LogEntry> logged = run.pileup.keyed(over, {}, run.t, end);
    run.t = end;
    return logged;
  };
  key("cq test dl1abc");
  run.answers();
  EXPECT_FALSE(key("k1abc 5nn 0tn").has_value());
  EXPECT_EQ(run.answers(), Texts{run.exchange_of("K1ABC")});
  // T stands for 0 and N for 9. The station keeps the serial as it was keyed, not the one the run
  // would have counted.
  EXPECT_EQ(run.station("K1ABC").copied_serial, 9) << "0TN cut: 009";
  const std::optional<LogEntry> logged = key("tu dl1abc");
  ASSERT_TRUE(logged.has_value()) << "a TU after the exchanges logs the QSO keyed";
  EXPECT_EQ(logged->call, "K1ABC");
  EXPECT_EQ(logged->serial, 9) << "the serial keyed, not the run's count (1)";
  EXPECT_TRUE(run.station("K1ABC").logged_us);
  RunCheck check = run.pileup.check();
  ASSERT_EQ(check.qsos.size(), 1u);
  EXPECT_EQ(check.qsos[0].verdict, Verdict::wrong_exchange) << "nothing typed of theirs";
  EXPECT_EQ(check.qsos[0].copied_serial, 9);
  EXPECT_TRUE(check.not_logged.empty());
  // A station that logged the operator with no entry naming it.
  std::vector<Station> stations = run.pileup.stations();
  // Works on a copy, so the pile-up itself is untouched. K1ABC keeps its mark and DL2XYZ gains one
  // without an entry in the log.
  for (Station& s : stations) s.logged_us = s.logged_us || s.call == "DL2XYZ";
  check = check_log(run.pileup.log(), stations, 1);
  EXPECT_EQ(check.not_logged, std::vector<std::string>{"DL2XYZ"});
  // The serial logged as sent, copied otherwise by the station.
  std::vector<LogEntry> log = run.pileup.log();
  // Filling in the station's true exchange leaves the serial as the only possible difference: 8
  // against the 9 it copied, then 9, which is good.
  log[0].exchange_text = run.station("K1ABC").exchange_text();
  log[0].exchange = run.station("K1ABC").exchange();
  log[0].serial = 8;
  check = check_log(log, run.pileup.stations(), 1);
  EXPECT_EQ(check.qsos[0].verdict, Verdict::serial_copied);
  EXPECT_EQ(check.serials_copied, 1);
  log[0].serial = 9;
  EXPECT_EQ(check_log(log, run.pileup.stations(), 1).good, 1);
}

TEST(PileupTest, QrmCallsCqCloseByWhateverTheOperatorDoes) {
  PileupConfig config = plain_config(2);
  config.qrm = true;
  Script run(config);
  run.t += 60'000 * ms;
  const Texts heard = run.answers();
  ASSERT_FALSE(heard.empty());
  ASSERT_FALSE(run.pileup.qrm_stations().empty());
  for (const Transmission& transmission : run.all) {
    ASSERT_LT(transmission.station, 0);  // nobody of the pile-up: no CQ was sent
    const std::string call = run.call_of(transmission.station);
    EXPECT_EQ(transmission.text, "CQ " + call + " TEST");
  }
  for (const Station& qrm : run.pileup.qrm_stations()) {
    // QRM lies outside the callers' band but within 200 Hz of its edge: for a spread of 1000 Hz,
    // between 500 and 700 Hz away on either side.
    EXPECT_GT(std::abs(qrm.pitch_offset_hz), config.pitch_spread_hz / 2);
    EXPECT_LE(std::abs(qrm.pitch_offset_hz), config.pitch_spread_hz / 2 + 200);
  }
}

TEST(PileupTest, CallersSpreadInPitchSpeedAndLevelAroundTheOperator) {
  PileupConfig config = plain_config(5);
  config.fading = true;
  config.flutter = true;
  config.pitch_spread_hz = 1000;
  config.wpm = 30;
  bool flutter = false;
  bool apart = true;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Pileup pileup(config, in_order(calls), seed, 0);
    for (const Station& station : pileup.stations()) {
      EXPECT_LE(std::abs(station.pitch_offset_hz), 500);
      // Whole-number limits of 15 percent either way: 25.5 is cut to 25 below, and 34.5 is rounded
      // up to 35 above.
      EXPECT_GE(station.wpm, 30 * 85 / 100);
      EXPECT_LE(station.wpm, (30 * 115 + 99) / 100);
      EXPECT_GE(station.level_db, -20);
      EXPECT_LE(station.level_db, 0);
      EXPECT_GE(station.fading.depth_db, 3);
      EXPECT_GE(station.fading.period_ms, 3000);
      flutter = flutter || station.flutter_hz > 0;
      for (const Station& other : pileup.stations()) {
        // Comparing addresses skips the station itself, which would otherwise be 0 Hz from its own
        // pitch and fail the test.
        if (&other != &station && std::abs(other.pitch_offset_hz - station.pitch_offset_hz) < 30) {
          apart = false;
        }
      }
    }
  }
  EXPECT_TRUE(flutter);
  EXPECT_TRUE(apart);
}

// Where the spread has room, callers are as far apart as can be told apart
// at any of their levels (300 Hz): two callers in a spread of 1000 Hz
// always are, so they can be picked out by ear (and by a decoder).
TEST(PileupTest, AWideSpreadKeepsCallersApartEnoughToBeToldApart) {
  PileupConfig config = plain_config(2);
  config.pitch_spread_hz = 1000;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Pileup pileup(config, in_order(calls), seed, 0);
    const auto& stations = pileup.stations();
    ASSERT_EQ(stations.size(), 2u) << seed;
    // Always possible for two: pitches run from -500 to 500 Hz, and even a first caller at 0
    // leaves room beyond 300 Hz on both sides.
    EXPECT_GE(std::abs(stations[0].pitch_offset_hz - stations[1].pitch_offset_hz), 300) << seed;
    for (const Station& station : stations) EXPECT_LE(std::abs(station.pitch_offset_hz), 500);
  }
}

// The same script at the same times, advanced in 10 ms steps or in one
// step per phase.
std::vector<Transmission> scripted(std::uint64_t seed, bool fine_steps) {
  PileupConfig config;
  config.my_call = "DL1ABC";
  config.activity = 5;
  config.qrm = config.lids = config.flutter = config.fading = true;
  Pileup pileup(config, calls_from_list(calls), seed, 0);
  std::vector<Transmission> heard;
  std::int64_t t = 0;
  auto until = [&](std::int64_t end) {
    while (t < end) {
      // The last fine step is cut short to end exactly on time, so both ways of stepping begin
      // each phase at the same moment and send at equal times.
      t = fine_steps ? std::min(end, t + 10 * ms) : end;
      for (Transmission& transmission : pileup.advance(t)) heard.push_back(std::move(transmission));
    }
  };
  auto send = [&](Message message, Fields fields = {}) {
    // The operator's message is stored before the answers, so the list keeps one order for both
    // ways of stepping. The end time is passed by value, so the list may grow while time advances.
    heard.push_back(pileup.send(message, fields, t).own);
    until(heard.back().end_ns);
  };
  for (int round = 0; round < 4; ++round) {
    send(Message::cq);
    until(t + 3000 * ms);
    // Each round takes the next station in the list, whatever its state, so the script also covers
    // calls to stations that may not be answering.
    const std::string call = pileup.stations()[static_cast<std::size_t>(round)].call;
    send(Message::enter, {call, ""});
    until(t + 2500 * ms);
    send(Message::agn);
    until(t + 2500 * ms);
    send(Message::enter,
         {call, std::to_string(pileup.stations()[static_cast<std::size_t>(round)].nr)});
    until(t + 4000 * ms);
  }
  until(t + 30'000 * ms);
  return heard;
}

TEST(PileupTest, ARunReplaysExactlyForItsSeedHoweverTimeIsStepped) {
  const std::vector<Transmission> first = scripted(11, false);
  EXPECT_GT(first.size(), 30U);
  EXPECT_EQ(scripted(11, false), first);
  // Equal lists mean that the random choices do not depend on how often time is advanced.
  EXPECT_EQ(scripted(11, true), first);
  EXPECT_NE(scripted(12, false), first);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].end_ns - first[i].start_ns, duration_ns_at_wpm(first[i].text, first[i].wpm));
  }
}

TEST(PileupTest, NextEventTellsWhenToAdvance) {
  Script run(plain_config(2));
  // Before the first CQ nothing is due, so there is no time to report.
  EXPECT_FALSE(run.pileup.next_event_ns().has_value());
  const SendResult cq = run.send(Message::cq);
  const std::optional<std::int64_t> next = run.pileup.next_event_ns();
  ASSERT_TRUE(next.has_value());
  EXPECT_GT(*next, cq.own.end_ns);
  // One nanosecond early brings nothing, and the exact time brings one transmission: advancing
  // includes whatever starts at the given moment.
  EXPECT_TRUE(run.pileup.advance(*next - 1).empty());
  EXPECT_EQ(run.pileup.advance(*next).size(), 1U);
}

TEST(PileupTest, NothingIsLoggedAfterTheRun) {
  PileupConfig config = plain_config(1);
  config.run_minutes = 1;
  Script run(config);
  EXPECT_EQ(run.pileup.end_ns(), Script::start + 60 * ns_per_s);
  EXPECT_FALSE(run.pileup.log_qso({"K1ABC", "1"}, run.pileup.end_ns() + 1).has_value());
  // A blank inside the call is refused, unlike blanks around it. The next line shows that a
  // well-formed call is logged even though no station was worked.
  EXPECT_FALSE(run.pileup.log_qso({"K1 ABC", "1"}, run.t).has_value());
  EXPECT_TRUE(run.pileup.log_qso({"K1ABC", "1"}, run.t).has_value());
  // The end itself already counts as finished.
  EXPECT_TRUE(run.pileup.finished(run.pileup.end_ns()));
}

}  // namespace
}  // namespace beeplo::contest
