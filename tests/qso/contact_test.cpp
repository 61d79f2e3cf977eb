/*
 * Plays Morse contacts between an operator, W1AW, and simulated stations, and checks what the
 * stations send back. A test builds a ContactSetup, hands it to a Contact and then feeds the
 * operator's overs one at a time. The Contact carries its phase, its speed and what it has heard
 * from one over to the next, so the order of the overs is part of the test. Wording and some
 * outcomes are drawn from the seed, so replies are often checked by the parts they must or must
 * not hold, and drawn outcomes by running through many seeds.
 */
#include "qso/contact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "qso/words.h"

namespace beeplo::qso {
namespace {

ContactSetup setup(StartMode mode, std::uint64_t seed = 7) {
  ContactSetup s;
  // In lower case, while the replies are expected to hold W1AW, so the contact has to bring the
  // call to upper case.
  s.operator_call = "w1aw";
  s.stations = {{"DL1ABC", "Fed. Rep. of Germany", "EU"}, {"G4XYZ", "England", "EU"}};
  s.start_mode = mode;
  s.speed_wpm = 20;
  s.time = {6, 12};
  s.seed = seed;
  return s;
}

// The text of an over that one station sends.
std::string text_of(const StationOver& over) {
  // EXPECT_EQ records a failure but does not stop, so the next line still has to deal with an
  // empty over before front() is called.
  EXPECT_EQ(over.transmissions.size(), 1u);
  return over.transmissions.empty() ? "" : over.transmissions.front().text;
}

// Finds a part even inside a longer word. Where a whole word matters, the part is given with its
// spaces, as in " BOB ", or has_word is used.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool ends_with(const std::string& text, const std::string& end) {
  // The sizes are compared first because the subtraction is unsigned: a text of 2 characters and
  // an end of 3 would wrap round, and compare() would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string twice(const std::string& s) { return s + " " + s; }

// The station's first over: calls, greeting, report, name and location
// twice each, HW? and the calls with KN.
void expect_first_over(const std::string& text, const Station& s) {
  // The space after the call keeps a longer call from passing. The report, name and location are
  // read from s, so s has to be the station of this contact, taken after its reply.
  EXPECT_TRUE(text.starts_with("W1AW DE " + s.call + " ")) << text;
  EXPECT_TRUE(has(text, twice(report_text(s.report, s.cut_numbers)))) << text;
  EXPECT_TRUE(has(text, twice(s.name))) << text;
  EXPECT_TRUE(has(text, twice(s.location))) << text;
  EXPECT_TRUE(has(text, "HW")) << text;
  EXPECT_TRUE(ends_with(text, "W1AW DE " + s.call + " KN")) << text;
}

// A contact in station_calls mode past the station's first over.
Contact in_contact(std::uint64_t seed = 7) {
  // Both calls are right in the one over after start(), which is what takes the phase from
  // answer_to_cq to in_contact. The contact is returned with the station's first over already
  // sent.
  Contact c(setup(StartMode::station_calls, seed));
  c.start();
  c.operator_over("DL1ABC DE W1AW W1AW K");
  EXPECT_EQ(c.phase(), Phase::in_contact);
  return c;
}

// The operator's reply to the station's first over. It holds report, name and QTH, so the station
// has nothing to ask for and goes on to its rig.
constexpr const char* first_answer =
    "DL1ABC DE W1AW R TNX FER CALL UR RST 599 599 NAME BOB BOB QTH BOSTON BOSTON HW? DL1ABC DE "
    "W1AW KN";

TEST(ContactTest, StationCallsCqAndHoldsTheWholeContact) {
  Contact c(setup(StartMode::station_calls));
  EXPECT_EQ(c.phase(), Phase::answer_to_cq);
  const StationOver cq = c.start();
  const std::string cq_text = text_of(cq);
  EXPECT_TRUE(cq_text.starts_with("CQ CQ")) << cq_text;
  EXPECT_TRUE(has(cq_text, "DE DL1ABC DL1ABC")) << cq_text;
  EXPECT_TRUE(ends_with(cq_text, " K")) << cq_text;
  EXPECT_EQ(cq.transmissions[0].wpm, 20);

  const std::string first = text_of(c.operator_over("dl1abc de w1aw w1aw k", 20));
  const Station& s = c.station();
  expect_first_over(first, s);
  EXPECT_TRUE(has(first, "TNX FER CALL")) << first;
  EXPECT_EQ(c.phase(), Phase::in_contact);

  const std::string second = text_of(c.operator_over(first_answer, 20));
  EXPECT_TRUE(has(second, " BOB ")) << second;
  EXPECT_TRUE(has(second, "TNX FER RPT")) << second;
  EXPECT_TRUE(has(second, "RIG") && has(second, "PWR " + power_text(s.power_w)) &&
              has(second, "ANT"))
      << second;
  EXPECT_FALSE(has(second, "PSE UR")) << "nothing was missing: " << second;

  // With no question to answer, the station moves one topic on with each over: rig, power and
  // antenna before this, weather, temperature and years here, and its 73 next.
  const std::string third =
      text_of(c.operator_over("DL1ABC DE W1AW R R FB RIG HR K3 PWR 100W ANT DIPOLE KN", 20));
  EXPECT_TRUE(has(third, "WX") && has(third, "TEMP") && has(third, "YRS")) << third;
  EXPECT_TRUE(ends_with(third, "KN")) << third;

  const std::string closing = text_of(c.operator_over("DL1ABC DE W1AW R R FB KN", 20));
  EXPECT_TRUE(has(closing, "TNX FER FB QSO BOB")) << closing;
  EXPECT_TRUE(has(closing, "73")) << closing;
  EXPECT_TRUE(ends_with(closing, "W1AW DE DL1ABC SK")) << closing;
  EXPECT_EQ(c.phase(), Phase::station_closed);

  // The station has already sent its 73 and SK, so all that is left is the two dits, with or
  // without TU.
  const std::string last = text_of(c.operator_over("TNX " + s.name + " 73 SK E E", 20));
  EXPECT_TRUE(last == "E E" || last == "TU E E") << last;
  EXPECT_TRUE(c.finished());
  // A finished contact takes no more overs: the reply is empty, and this sixth over is not counted
  // in readings(), which holds the five before it.
  EXPECT_TRUE(c.operator_over("DL1ABC DE W1AW K").transmissions.empty());

  EXPECT_TRUE(c.heard().calls_in_order);
  EXPECT_EQ(c.heard().report, 599);
  EXPECT_EQ(c.heard().name->value, "BOB");
  EXPECT_EQ(c.heard().qth->value, "BOSTON");
  EXPECT_TRUE(c.heard().closed);
  EXPECT_EQ(c.sent().call, "DL1ABC");
  EXPECT_EQ(c.sent().report, s.report);
  EXPECT_EQ(c.sent().name, s.name);
  EXPECT_EQ(c.sent().location, s.location);
  EXPECT_EQ(c.readings().size(), 5u);
}

TEST(ContactTest, OperatorCallsCqAndAStationAnswers) {
  Contact c(setup(StartMode::operator_calls));
  EXPECT_TRUE(c.start().transmissions.empty());
  EXPECT_EQ(c.phase(), Phase::operator_cq);
  StationOver answer;
  // Stops at the first CQ that is answered, since a further CQ would be an over sent to stations
  // that are already calling.
  for (int i = 0; i < 3 && answer.transmissions.empty(); ++i) {
    answer = c.operator_over("CQ CQ CQ DE W1AW W1AW K");
  }
  ASSERT_FALSE(answer.transmissions.empty()) << "the third CQ is always answered";
  EXPECT_EQ(c.phase(), Phase::callers);
  // Either station may have come back, so the call is taken from the transmission and the
  // operator's next over is built from it.
  const Transmission& caller = answer.transmissions.front();
  EXPECT_TRUE(has(caller.text, twice(caller.call))) << caller.text;

  const std::string call = caller.call;
  // Report and name come in the same over that picks the caller, so the station's first over can
  // already thank BOB for them.
  const std::string first = text_of(c.operator_over(
      call + " DE W1AW GM TNX FER CALL UR 5NN 5NN NAME BOB BOB QTH BOSTON BOSTON HW? " + call +
      " DE W1AW KN"));
  EXPECT_EQ(c.station().call, call);
  expect_first_over(first, c.station());
  EXPECT_TRUE(has(first, "BOB TNX FER RPT")) << first;

  EXPECT_TRUE(has(text_of(c.operator_over(call + " DE W1AW R R FB KN")), "RIG"));
  // The operator closes before the station has sent a 73 of its own, so its thanks, 73, SK and the
  // two dits go into one over and the contact is finished at once.
  const std::string last = text_of(c.operator_over("R R TNX FER QSO 73 SK"));
  EXPECT_TRUE(has(last, "TNX FER QSO BOB 73")) << last;
  EXPECT_TRUE(ends_with(last, "SK E E")) << last;
  EXPECT_TRUE(c.finished());
}

TEST(ContactTest, NoOneTwoOrOneStationAnswersACq) {
  int none = 0, one = 0, two = 0;
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    Contact c(setup(StartMode::operator_calls, seed));
    const StationOver answer = c.operator_over("cq cq de w1aw k");
    switch (answer.transmissions.size()) {
      case 0: {
        ++none;
        EXPECT_EQ(c.phase(), Phase::operator_cq);
        StationOver later;
        // One CQ has gone unanswered, so two more make the three after which someone has to come
        // back.
        for (int i = 0; i < 2 && later.transmissions.empty(); ++i) {
          later = c.operator_over("cq cq de w1aw k");
        }
        EXPECT_FALSE(later.transmissions.empty()) << seed;
        break;
      }
      case 1:
        ++one;
        break;
      case 2: {
        ++two;
        const Transmission& a = answer.transmissions[0];
        const Transmission& b = answer.transmissions[1];
        EXPECT_NE(a.call, b.call);
        // Either caller may be the higher one, hence the absolute difference. Offsets of -80 and
        // 90 Hz are 170 apart and pass; 0 and 100 would fail.
        EXPECT_GE(std::abs(a.pitch_offset_hz - b.pitch_offset_hz), 150) << "apart in pitch";
        EXPECT_FALSE(a.after_previous || b.after_previous) << "both at once";
        break;
      }
      default:
        ADD_FAILURE() << "three callers";
    }
  }
  // In 80 seeds the three outcomes have to turn up at least once; how often is left open.
  EXPECT_GT(none, 0);
  EXPECT_GT(one, 0);
  EXPECT_GT(two, 0);

  // No one answers a CQ without a call that can be read, or no CQ at all.
  for (const char* over : {"CQ CQ DE W1#W K", "CQ CQ K", "QRL?", "DL1ABC DE W1AW K"}) {
    SCOPED_TRACE(over);
    // Ten seeds, because silence on a single one could be the chance that leaves a good CQ
    // unanswered too.
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      Contact c(setup(StartMode::operator_calls, seed));
      EXPECT_TRUE(c.operator_over(over).transmissions.empty());
      EXPECT_EQ(c.phase(), Phase::operator_cq);
    }
  }
}

// A contact in operator_calls mode where both stations called.
std::optional<Contact> two_callers(std::uint64_t& seed) {
  // The seed is the caller's own variable and stays at the value that worked, so the caller can go
  // on from there. The limit of 500 makes the search end with nullopt if two callers are no longer
  // drawn.
  for (; seed < 500; ++seed) {
    Contact c(setup(StartMode::operator_calls, seed));
    if (c.operator_over("CQ CQ DE W1AW W1AW K").transmissions.size() == 2) return c;
  }
  return std::nullopt;
}

TEST(ContactTest, TheOperatorPicksOneOfTwoCallers) {
  int waited = 0, gave_up = 0;
  std::uint64_t seed = 1;
  // The step of seed moves past the contact just played; without it two_callers would return the
  // same one twelve times.
  for (int contacts = 0; contacts < 12; ++contacts, ++seed) {
    std::optional<Contact> c = two_callers(seed);
    ASSERT_TRUE(c);
    // The beginning or the end of a call, down to two characters: only the
    // caller it fits calls again.
    for (const auto& [asked, call] :
         {std::pair{"DL1?", "DL1ABC"}, std::pair{"DL?", "DL1ABC"}, std::pair{"YZ?", "G4XYZ"}}) {
      // Asking with part of a call picks no one: both callers stay in play, as the next question
      // and the QRZ? after the loop need them.
      const StationOver again = c->operator_over(asked);
      ASSERT_EQ(again.transmissions.size(), 1u) << asked;
      EXPECT_EQ(again.transmissions[0].call, call) << asked;
    }
    const StationOver both = c->operator_over("QRZ?");
    ASSERT_EQ(both.transmissions.size(), 2u) << "both call again";
    // Keeps the pitch and speed G4XYZ had while it was calling, to compare with its first over
    // once it is picked.
    const Transmission& calling = both.transmissions[1];
    ASSERT_EQ(calling.call, "G4XYZ");

    const StationOver picked =
        c->operator_over("G4XYZ DE W1AW GM UR 599 599 NAME BOB BOB QTH BOSTON BOSTON KN");
    EXPECT_EQ(c->station().call, "G4XYZ");
    const Transmission& t = picked.transmissions.at(0);
    EXPECT_EQ(t.call, "G4XYZ");
    EXPECT_EQ(t.pitch_offset_hz, calling.pitch_offset_hz) << "on the pitch it called on";
    EXPECT_EQ(t.wpm, calling.wpm) << "at the speed it called at";
    expect_first_over(t.text, c->station());

    const StationOver last = c->operator_over("G4XYZ DE W1AW TNX 73 SK");
    EXPECT_TRUE(c->finished());
    // Whether the other station waits is drawn, so either way is right for one contact. The counts
    // after the loop require both ways within the twelve.
    if (c->waiting_caller()) {
      // The other one waited, and calls when the contact is over.
      ++waited;
      EXPECT_EQ(c->waiting_caller()->call, "DL1ABC");
      ASSERT_EQ(last.transmissions.size(), 2u);
      EXPECT_TRUE(ends_with(last.transmissions[0].text, "E E"));
      EXPECT_EQ(last.transmissions[1].call, "DL1ABC");
      // True here because the call follows the closing over; for two stations that answer a CQ
      // together it is false.
      EXPECT_TRUE(last.transmissions[1].after_previous);
      EXPECT_EQ(last.transmissions[1].text, "W1AW DE DL1ABC DL1ABC K");
    } else {
      ++gave_up;
      EXPECT_EQ(last.transmissions.size(), 1u);
    }
  }
  EXPECT_GT(waited, 0);
  EXPECT_GT(gave_up, 0);

  // The waiting station's contact starts at the operator's answer.
  ContactSetup next = setup(StartMode::operator_calls, 3);
  // With caller_waiting set the contact begins in the callers phase, as if a CQ had been answered,
  // so the operator can call DL1ABC without sending one.
  next.caller_waiting = true;
  Contact c(next);
  EXPECT_TRUE(c.start().transmissions.empty());
  EXPECT_EQ(c.phase(), Phase::callers);
  const std::string first = text_of(c.operator_over("DL1ABC DE W1AW UR 599 NAME BOB KN"));
  expect_first_over(first, c.station());
}

TEST(ContactTest, AWrongCallIsAnsweredWithQuestionMarks) {
  // Where the station's call was wrong, the reply gives it twice. Where the operator's own call
  // was wrong or missing, the reply gives the station's call once, after the doubtful copy or
  // QRZ?.
  struct Case {
    const char* over;
    const char* reply;
  };
  const Case cases[] = {
      {"DL1ABD DE W1AW K", "?? DE DL1ABC DL1ABC K"},  // the station's call with an error
      {"dl1ab de w1aw k", "?? DE DL1ABC DL1ABC K"},
      {"K9ZZZ DE W1AW K", "?? DE DL1ABC DL1ABC K"},  // another call
      {"DL1ABC DE W1AX K", "?? W1AX? DE DL1ABC K"},  // the own call as the station copied it
      {"DL1ABC DE W1A# K", "QRZ? DE DL1ABC K"},      // the own call unreadable
      {"DL1ABC DE K", "QRZ? DE DL1ABC K"},           // no own call
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.over);
    Contact c(setup(StartMode::station_calls));
    c.start();
    EXPECT_EQ(text_of(c.operator_over(k.over)), k.reply);
    EXPECT_EQ(c.phase(), Phase::answer_to_cq);
    // Put right, the contact goes on.
    const std::string first = text_of(c.operator_over("DL1ABC DE W1AW K"));
    expect_first_over(first, c.station());
  }

  // A caller whose call was nearly right gives it again; the contact waits
  // for the operator to put it right.
  std::uint64_t seed = 1;
  std::optional<Contact> c = two_callers(seed);
  ASSERT_TRUE(c);
  // G4XYX differs from G4XYZ in its last letter only. text_of also requires a single transmission,
  // so DL1ABC has to stay silent.
  EXPECT_EQ(text_of(c->operator_over("G4XYX DE W1AW UR 599 KN")), "?? DE G4XYZ G4XYZ K");
  EXPECT_EQ(c->phase(), Phase::callers);
  const std::string first = text_of(c->operator_over("G4XYZ DE W1AW KN"));
  expect_first_over(first, c->station());
  // The last over held no report, so the 599 can only come from the one with the wrong call.
  EXPECT_EQ(c->heard().report, 599) << "what it heard before counts";
}

TEST(ContactTest, QrsSlowsTheStationAndQrqSpeedsItUp) {
  Contact c(setup(StartMode::station_calls));
  c.start();
  const StationOver first = c.operator_over("DL1ABC DE W1AW K");
  ASSERT_EQ(first.transmissions.at(0).wpm, 20);

  // QRS without a number takes the station from 20 to 14 wpm, and the last over is sent again at
  // that speed.
  const StationOver slower = c.operator_over("QRS PSE");
  EXPECT_TRUE(slower.repeated);
  EXPECT_EQ(text_of(slower), text_of(first)) << "the same over again";
  EXPECT_EQ(slower.transmissions[0].wpm, 14);
  EXPECT_EQ(c.speed_wpm(), 14);

  EXPECT_EQ(c.operator_over(first_answer).transmissions.at(0).wpm, 14) << "it stays slower";
  // A number after QRS is taken as the new speed itself.
  EXPECT_EQ(c.operator_over("QRS 10 K").transmissions.at(0).wpm, 10);
  // QRQ alone: the station goes on, faster, with no repeat.
  const std::string before = c.last_over().transmissions.at(0).text;
  const StationOver faster = c.operator_over("QRQ");
  // QRQ goes up in smaller steps than QRS went down: from 10 to 12 here, and to 14 with the next
  // one.
  EXPECT_EQ(faster.transmissions.at(0).wpm, 12);
  EXPECT_FALSE(faster.repeated);
  EXPECT_NE(text_of(faster), before);
  EXPECT_TRUE(has(text_of(faster), "QRQ")) << text_of(faster);
  // With more in the over the station goes on, at the new speed.
  const StationOver on = c.operator_over("R R FB QRQ KN");
  EXPECT_FALSE(on.repeated);
  EXPECT_EQ(on.transmissions.at(0).wpm, 14);
}

TEST(ContactTest, FollowsAnOperatorWhoKeysFarSlower) {
  Contact c(setup(StartMode::station_calls));
  c.start();
  // The second argument is the speed the operator keyed at. 10.3 is far enough below the station's
  // 20 to bring it down to 10, a whole number.
  EXPECT_EQ(c.operator_over("DL1ABC DE W1AW K", 10.3).transmissions.at(0).wpm, 10);
  EXPECT_EQ(c.operator_over(first_answer, 14).transmissions.at(0).wpm, 10)
      << "it does not run off again";
  // A speed of 0 means the over was not keyed. It must not count as very slow keying, so the
  // station stays at 10.
  EXPECT_EQ(c.operator_over("R R KN", 0).transmissions.at(0).wpm, 10) << "typed";

  Contact near(setup(StartMode::station_calls));
  near.start();
  EXPECT_EQ(near.operator_over("DL1ABC DE W1AW K", 15).transmissions.at(0).wpm, 20)
      << "not far slower";
}

TEST(ContactTest, AnswersWhatTheOperatorAsks) {
  Contact c = in_contact();
  c.operator_over(first_answer);
  const Station& s = c.station();

  const std::string name = text_of(c.operator_over("NAME? KN"));
  // find() has to return 15, the length of "W1AW DE DL1ABC ", so the answer stands directly after
  // the calls. A missing answer gives npos and fails as well.
  EXPECT_EQ(name.find("NAME " + twice(s.name)), std::string("W1AW DE DL1ABC ").size()) << name;
  EXPECT_FALSE(has(name, "WX")) << "only the answer: " << name;
  EXPECT_TRUE(ends_with(name, "W1AW DE DL1ABC KN")) << name;

  const std::string two = text_of(c.operator_over("qth? rst? kn"));
  EXPECT_TRUE(has(two, "QTH " + twice(s.location))) << two;
  EXPECT_TRUE(has(two, "UR RST " + twice(report_text(s.report, s.cut_numbers)))) << two;

  // An over framed in BK is answered in the same form, without calls. Comparing the whole text
  // shows that nothing else was added.
  EXPECT_EQ(text_of(c.operator_over("BK QTH? BK")), "BK QTH " + twice(s.location) + " BK");
  EXPECT_TRUE(has(text_of(c.operator_over("UR CALL?")), "MY CALL IS DL1ABC DL1ABC"));

  // A question in a full over: the answer, and then the next topic.
  const std::string both = text_of(c.operator_over("R R FB HANS = UR WX? KN"));
  EXPECT_TRUE(has(both, "WX") && has(both, "TEMP") && has(both, "YRS")) << both;

  // PSE AGN: the last over again.
  const StationOver again = c.operator_over("PSE AGN");
  EXPECT_TRUE(again.repeated);
  EXPECT_EQ(text_of(again), both);
  // A repeat leaves the text of last_over() as it was.
  EXPECT_EQ(c.last_over().transmissions.at(0).text, both);
}

// QRZ? in the middle of the contact brings the calls again; HW? is answered
// as it stands: a solid copy, or a request for what could not be read.
TEST(ContactTest, QrzAndHwAreAnswered) {
  Contact c = in_contact();
  c.operator_over(first_answer);
  EXPECT_EQ(text_of(c.operator_over("QRZ?")), "W1AW DE DL1ABC DL1ABC KN");

  struct Case {
    const char* over;
    std::vector<std::string> any_of;  // the answer holds one of these
  };
  // The wording for a good copy is drawn, so one of three phrases will do. In the last two cases
  // first_answer has already given BOB and BOSTON; the request comes from this over, where both
  // copies have a character that could not be read.
  const Case cases[] = {
      {"R R FB HW? KN", {"SOLID CPY", "FB CPY", "ALL OK"}},
      {"HW CPY?", {"SOLID CPY", "FB CPY", "ALL OK"}},
      {"R R NAME B#B B#B HW? KN", {"PSE RPT UR NAME"}},
      {"R R QTH BOS#ON BOS#ON HW? KN", {"PSE RPT UR QTH"}},
  };
  for (const Case& k : cases) {
    Contact contact = in_contact();
    contact.operator_over(first_answer);
    const std::string answer = text_of(contact.operator_over(k.over));
    bool found = false;
    for (const std::string& part : k.any_of) found = found || has(answer, part);
    EXPECT_TRUE(found) << k.over << ": " << answer;
  }
}

// A word back on what the operator told of the rig, antenna, weather,
// temperature and QTH; never on what was not told.
TEST(ContactTest, AWordBackOnWhatTheOperatorToldAndNoneOnWhatWasNot) {
  Contact c = in_contact();
  c.operator_over(first_answer);
  const Station& s = c.station();
  // The weather told is the station's own, so ALSO has to follow. The rig may or may not be the
  // station's, which the first check allows for.
  const std::string told = text_of(
      c.operator_over("R R RIG IC7300 PWR 100W ANT DIPOLE WX " + s.weather + " TEMP 5C KN"));
  EXPECT_TRUE(has(told, s.rig == "IC7300" ? "SAME RIG HR IC7300" : "FB ON THE IC7300")) << told;
  EXPECT_TRUE(has(told, "UR DIPOLE WORKS FB")) << told;
  EXPECT_TRUE(has(told, "WX HR ALSO " + s.weather)) << told;
  // The check takes the station's temperature as unknown, so 5C may be warmer, colder or about the
  // same as there.
  EXPECT_TRUE(has(told, "HR") &&
              (has(told, "WARMER") || has(told, "COLDER") || has(told, "ABT SAME")))
      << told;

  // Twenty seeds, because on a single one a remark could be missing by the luck of the draw.
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    Contact quiet = in_contact(seed);
    quiet.operator_over(first_answer);
    const std::string over = text_of(quiet.operator_over("R R TNX FER INFO KN"));
    for (const char* word : {"FB ON THE", "SAME RIG", "WORKS FB", "WX HR ALSO", "WARMER", "COLDER",
                             "ABT SAME", "FB QTH"}) {
      EXPECT_FALSE(has(over, word)) << "seed " << seed << ": " << over;
    }
  }
}

TEST(ContactTest, AsksOnceForAPartThatIsMissing) {
  Contact c = in_contact();
  // The report is there but name and QTH are not, and both are asked for in one question.
  const std::string ask = text_of(c.operator_over("DL1ABC DE W1AW R TNX UR 599 599 KN"));
  EXPECT_TRUE(has(ask, "PSE UR NAME ES QTH?")) << ask;
  // Name and QTH are still missing here, yet the station goes on, so an operator who does not
  // answer the question cannot hold the contact up.
  EXPECT_FALSE(has(text_of(c.operator_over("R R KN")), "PSE UR")) << "only once";

  Contact unclear = in_contact();
  const std::string name =
      text_of(unclear.operator_over("DL1ABC DE W1AW UR 599 NAME B#B QTH BOSTON KN"));
  // The question mark directly after NAME shows that the QTH, which was clear, is not asked for.
  EXPECT_TRUE(has(name, "PSE UR NAME?")) << name;

  // Nothing readable at all: it asks for the over again.
  Contact noise = in_contact();
  EXPECT_EQ(text_of(noise.operator_over("#### ##E# K")), "W1AW DE DL1ABC SRI ?? PSE AGN KN");
}

TEST(ContactTest, AnOverWithDecodingErrorsIsStillUnderstood) {
  Contact c = in_contact();
  // The errors differ in kind: tnk and namr have a wrong letter, while bost#n has one that could
  // not be read and is made good by the second copy. 5nn is no error but 599 with N sent for 9.
  const std::string reply = text_of(
      c.operator_over("dl1abc de w1aw tnk ur 5nn 5nn namr bob bob qth bost#n boston kn", 18));
  EXPECT_EQ(c.heard().report, 599);
  EXPECT_EQ(c.heard().name->value, "BOB");
  EXPECT_EQ(c.heard().qth->value, "BOSTON");
  EXPECT_TRUE(has(reply, " BOB ")) << reply;
  EXPECT_FALSE(has(reply, "PSE")) << reply;
  EXPECT_TRUE(has(reply, "RIG")) << reply;
  EXPECT_TRUE(c.heard().calls_in_order);
}

TEST(ContactTest, ClosesWhenTheOperatorCloses) {
  Contact c = in_contact();
  // A question and the close in one over: QTH? has to be answered first, because the contact is
  // finished once this reply is sent.
  const std::string last =
      text_of(c.operator_over("DL1ABC DE W1AW R TNX UR 599 NAME BOB QTH BOSTON QTH? 73 SK"));
  EXPECT_TRUE(last.starts_with("W1AW DE DL1ABC R")) << last;
  EXPECT_TRUE(has(last, "QTH " + twice(c.station().location))) << "the question first: " << last;
  EXPECT_TRUE(has(last, "TNX FER QSO BOB 73")) << last;
  EXPECT_TRUE(ends_with(last, "SK E E")) << last;
  EXPECT_TRUE(c.finished());
  EXPECT_TRUE(c.operator_over("73").transmissions.empty());

  // After the station's own 73: a question is answered and it closes again.
  Contact q = in_contact();
  // After in_contact() these three overs bring the rig, then weather and years, then the station's
  // 73. The ASSERT stops the test if that count changes, as the checks after it only fit the
  // station_closed phase.
  q.operator_over(first_answer);
  q.operator_over("R R KN");
  q.operator_over("R R KN");
  ASSERT_EQ(q.phase(), Phase::station_closed);
  const std::string answer = text_of(q.operator_over("QTH? KN"));
  EXPECT_TRUE(has(answer, "QTH " + twice(q.station().location) + " = 73")) << answer;
  EXPECT_TRUE(ends_with(answer, "SK")) << answer;
  // Answering does not open the contact again: the phase stays as it was until the operator's E E
  // finishes it.
  EXPECT_EQ(q.phase(), Phase::station_closed);
  EXPECT_TRUE(ends_with(text_of(q.operator_over("E E")), "E E"));
  EXPECT_TRUE(q.finished());

  // The operator ends it with the key.
  Contact ended = in_contact();
  ended.end();
  EXPECT_TRUE(ended.finished());
  EXPECT_TRUE(ended.operator_over("DL1ABC DE W1AW K").transmissions.empty());
}

bool keyable(const std::string& text) {
  // A double space is refused because it can come from an empty part joined into an over. The
  // signs '@' and '>' that keyed_text() puts in are refused below as well, so this check is for
  // the text before that step.
  if (text.empty() || text.find("  ") != std::string::npos) return false;
  for (char ch : text) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' ||
                    ch == '/' || ch == '?' || ch == '=' || ch == '-';
    if (!ok) return false;
  }
  return true;
}

// Everything the stations sent in one scripted contact.
std::vector<Transmission> script(StartMode mode, std::uint64_t seed) {
  Contact c(setup(mode, seed));
  std::vector<Transmission> sent;
  auto take = [&sent](const StationOver& over) {
    sent.insert(sent.end(), over.transmissions.begin(), over.transmissions.end());
  };
  take(c.start());
  // One list of overs serves both modes. Three CQs are enough to get an answer when the operator
  // calls, and then both stations' calls are sent, so one of them fits whoever came back.
  for (const char* over :
       {"CQ DE W1AW K", "CQ DE W1AW K", "CQ DE W1AW K", "DL1ABC DE W1AW K", "G4XYZ DE W1AW K",
        first_answer, "NAME? QRS", "R R FB KN", "R R FB KN", "R R FB KN", "73 SK"}) {
    take(c.operator_over(over, 17));
  }
  return sent;
}

std::vector<std::string> described(const std::vector<Transmission>& sent) {
  std::vector<std::string> lines;
  for (const Transmission& t : sent) {
    // Joined into one line per transmission, so that whole contacts compare as lists of strings
    // and a failure shows where they part. With pitch and delay included, a replay has to match in
    // sound and timing as well as in text.
    lines.push_back(t.call + "|" + t.text + "|" + std::to_string(t.wpm) + "|" +
                    std::to_string(t.pitch_offset_hz) + "|" + std::to_string(t.delay_ms) +
                    (t.after_previous ? "|after" : ""));
  }
  return lines;
}

TEST(ContactTest, ReplaysExactlyFromItsSeed) {
  for (StartMode mode : {StartMode::station_calls, StartMode::operator_calls}) {
    const std::vector<std::string> first = described(script(mode, 11));
    // Makes sure there is something to compare, since two empty lists would be equal too.
    EXPECT_GT(first.size(), 4u);
    EXPECT_EQ(described(script(mode, 11)), first);
    EXPECT_NE(described(script(mode, 12)), first);
  }
}

TEST(ContactTest, SendsOnlyWhatTheSenderCanKey) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    for (StartMode mode : {StartMode::station_calls, StartMode::operator_calls}) {
      for (const Transmission& t : script(mode, seed)) ASSERT_TRUE(keyable(t.text)) << t.text;
    }
  }
  // SK and AR are keyed as one sign without a gap, so as whole words they become '@' and '>'.
  // Inside a longer word they stay letters, as in SKED and ARE.
  EXPECT_EQ(keyed_text("R TNX 73 ES GL SK E E"), "R TNX 73 ES GL @ E E");
  EXPECT_EQ(keyed_text("= AR KN"), "= > KN");
  EXPECT_EQ(keyed_text("SKED ARE"), "SKED ARE");
}

// Overs of random pieces of real ones, in both ways: every reply is
// keyable, and an operator who ends with 73 SK gets the contact ended.
TEST(ContactTest, TakesAnyOverAndStillEnds) {
  const char* pieces[] = {"CQ",   "DE",  "DL1ABC", "G4XYZ", "W1AW", "W1AX", "?",    "NAME?",
                          "QTH",  "BOB", "RST",    "5NN",   "QRS",  "QRQ",  "PSE",  "AGN",
                          "BK",   "K",   "KN",     "HW?",   "#",    "##",   "RIG?", "DL1?",
                          "QRZ?", "R R", "TNX",    "WX?",   "=",    ">",    "CALL?"};
  std::uint64_t state = 99;
  // A linear congruential generator with a fixed start, so a failing run comes back the same. The
  // state wraps at 64 bits and the shift keeps the upper 31, as the low bits of such a generator
  // repeat after a short while.
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    for (StartMode mode : {StartMode::station_calls, StartMode::operator_calls}) {
      Contact c(setup(mode, seed));
      c.start();
      for (int over = 0; over < 40 && !c.finished(); ++over) {
        std::string text;
        // Takes 0 to 11 pieces, so an empty over is tried too. 31 is the number of entries in
        // pieces and has to change with it, or entries are left out or read past the end.
        for (unsigned k = next() % 12; k > 0; --k) text += std::string(pieces[next() % 31]) + " ";
        for (const Transmission& t : c.operator_over(text, next() % 30).transmissions) {
          ASSERT_TRUE(keyable(t.text)) << t.text;
          ASSERT_GE(t.wpm, 6);
          ASSERT_LE(t.wpm, 45);
        }
      }
      // A reply to 73 SK is due only in these two phases. The random overs may have finished the
      // contact already, or may not have got one started.
      if (c.phase() == Phase::in_contact || c.phase() == Phase::station_closed) {
        EXPECT_FALSE(c.operator_over("73 SK").transmissions.empty());
        EXPECT_TRUE(c.finished());
      }
    }
  }
}

bool has_word(const std::string& text, const std::string& word) {
  // With a space added at both ends, a word at the start or end of the text is found too, while GE
  // is not found in GERMANY.
  return has(" " + text + " ", " " + word + " ");
}

// Each level is one operator: its first over (speed, spacing, length, cut
// numbers, words), and the fist and band it keeps to, from the same
// settings: 20 wpm (24 for the beginner, who stays slow), a heavy fist,
// noise 8, fading and QRM.
TEST(ContactTest, EachLevelIsOneOperatorFromItsFirstOver) {
  struct Case {
    Level level;
    int wpm;                          // of its first over
    int extra_space;                  // with the code trainer's extra space 0
    bool long_over;                   // rig, antenna, weather and years in it
    std::optional<bool> cut_numbers;  // always, never, or drawn
    // Words it never sends in a first over, and words one of ten first
    // overs has.
    std::vector<std::string> never;
    std::vector<std::string> sometimes;
    Fist fist;
    ContactBand band;
  };
  const std::vector<std::string> abbreviations = {"FER", "ES", "OP", "HR", "NR", "DR",
                                                  "OM",  "GM", "GA", "GE", "TU", "CPI"};
  const Case cases[] = {
      {Level::beginner,
       15,
       2,
       false,
       false,
       abbreviations,
       {"MY", "FOR"},
       Fist::typical,
       {2, true, 6, false}},
      {Level::intermediate,
       20,
       0,
       false,
       std::nullopt,
       {"MY", "FOR"},
       {"FER", "IS", "HR"},
       Fist::heavy,
       {8, true, 15, true}},
      {Level::advanced,
       24,
       0,
       true,
       true,
       {"MY", "FOR", "IS"},
       {"OP", "TU"},
       Fist::heavy,
       {8, true, 15, true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(level_name(k.level)));
    std::vector<std::string> seen;
    bool cut = false, whole = false;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      ContactSetup s = setup(StartMode::station_calls, seed);
      s.level = k.level;
      // The speed set is not always the speed sent: 24 comes down to 15 for the beginner, 20 stays
      // 20 for the intermediate station and goes up to 24 for the advanced one.
      s.speed_wpm = k.level == Level::beginner ? 24 : 20;
      s.fist = Fist::heavy;
      s.band = {8, true, 15, true};
      Contact c(s);
      // setup() gives the settings after the level has been applied: the beginner's heavy fist
      // already reads typical here, before start().
      EXPECT_EQ(c.setup().fist, k.fist);
      EXPECT_EQ(c.setup().band, k.band);
      c.start();
      const StationOver first = c.operator_over("DL1ABC DE W1AW W1AW K");
      ASSERT_EQ(first.transmissions.size(), 1u);
      const Transmission& t = first.transmissions[0];
      const std::string& text = t.text;
      expect_first_over(text, c.station());
      EXPECT_EQ(t.wpm, k.wpm);
      EXPECT_EQ(t.extra_space, k.extra_space);
      EXPECT_EQ(t.fist, k.fist);
      for (const char* topic : {"RIG", "ANT", "WX", "YRS"}) {
        // Compared with long_over, so the topics have to be there for the advanced station and
        // have to be missing for the other two.
        EXPECT_EQ(has(text, topic), k.long_over) << topic << ": " << text;
      }
      (c.station().cut_numbers ? cut : whole) = true;
      EXPECT_TRUE(has(text, report_text(c.station().report, c.station().cut_numbers))) << text;
      for (const std::string& word : k.never)
        EXPECT_FALSE(has_word(text, word)) << word << ": " << text;
      for (const std::string& word : k.sometimes) {
        if (has_word(text, word)) seen.push_back(word);
      }
    }
    for (const std::string& word : k.sometimes) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), word), seen.end()) << word;
    }
    // Asks whether the optional holds a value, not whether that value is true. The beginner's
    // false comes in here as well and requires cut to be false and whole true; nullopt goes to the
    // other branch, where ten seeds have to show both forms.
    if (k.cut_numbers) {
      EXPECT_EQ(cut, *k.cut_numbers);
      EXPECT_EQ(whole, !*k.cut_numbers);
    } else {
      EXPECT_TRUE(cut && whole) << "drawn";
    }
  }
}

// A beginner's station never keys faster or rougher than a beginner can
// copy, whatever is set; a setting within its range is kept.
TEST(ContactTest, TheBeginnersStationKeepsWithinItsRange) {
  struct Case {
    int speed_wpm;
    Fist fist;
    ContactBand band;
    int wpm;
    Fist fist_kept;
    ContactBand band_kept;
  };
  // Below, inside and above the range: 6 wpm is raised to 10, 12 is kept and 45 comes down to 15.
  // The band is limited value by value, so {10, true, 15, true} becomes {2, true, 6, false}, while
  // a first value of 0 or 1 stays.
  const Case cases[] = {
      {6, Fist::even, {0, false, 15, false}, 10, Fist::even, {0, false, 6, false}},
      {12, Fist::typical, {1, true, 15, false}, 12, Fist::typical, {1, true, 6, false}},
      {45, Fist::heavy, {10, true, 15, true}, 15, Fist::typical, {2, true, 6, false}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed_wpm);
    ContactSetup s = setup(StartMode::station_calls);
    s.level = Level::beginner;
    s.speed_wpm = k.speed_wpm;
    s.fist = k.fist;
    s.band = k.band;
    Contact c(s);
    EXPECT_EQ(c.start().transmissions.at(0).wpm, k.wpm);
    EXPECT_EQ(c.setup().fist, k.fist_kept);
    EXPECT_EQ(c.setup().band, k.band_kept);
  }
}

// The beginner's contact is short and patient: a repeat comes a step
// slower, and after the operator's report, name and QTH the station sends
// its 73.
TEST(ContactTest, ABeginnersContactIsShortAndPatient) {
  ContactSetup s = setup(StartMode::station_calls);
  s.level = Level::beginner;
  s.speed_wpm = 14;
  s.extra_space = 4;
  Contact c(s);
  c.start();
  const StationOver first = c.operator_over("DL1ABC DE W1AW W1AW K");
  // The setting of 4 is kept, where a setting of 0 gives the beginner's station 2.
  EXPECT_EQ(first.transmissions.at(0).extra_space, 4) << "the code trainer's extra space";
  const StationOver again = c.operator_over("PSE AGN");
  EXPECT_TRUE(again.repeated);
  // Down from 14 to 10, the lowest speed in the beginner's range, although the operator did not
  // ask for QRS.
  EXPECT_EQ(again.transmissions.at(0).wpm, 10);
  // At the level the other tests leave unset, the same over brings the rig; here it already brings
  // the 73.
  const std::string closing = text_of(c.operator_over(first_answer));
  EXPECT_TRUE(has(closing, "73")) << closing;
  EXPECT_FALSE(has(closing, "RIG")) << closing;
  EXPECT_EQ(c.phase(), Phase::station_closed);
}

// The advanced station goes faster while the operator keys well at its
// speed.
TEST(ContactTest, TheAdvancedStationGoesFasterWhileTheOperatorKeysWell) {
  ContactSetup s = setup(StartMode::station_calls);
  s.level = Level::advanced;
  Contact c(s);
  c.start();
  // With 20 set this station's first over is at 24 wpm, so an operator at 26 is keeping up with
  // it. After two such overs it sends at 30.
  c.operator_over("DL1ABC DE W1AW W1AW K", 26);
  const StationOver well = c.operator_over(first_answer, 26);
  EXPECT_EQ(well.transmissions.at(0).wpm, 30);
  // The same settings and the same overs as before, so the keying speed of 20 is the only
  // difference.
  Contact slow(s);
  slow.start();
  slow.operator_over("DL1ABC DE W1AW W1AW K", 20);
  EXPECT_EQ(slow.operator_over(first_answer, 20).transmissions.at(0).wpm, 24)
      << "not for an operator keying slower";
}

TEST(ContactTest, StartSpeedFromTheSettings) {
  EXPECT_EQ(qso_start_speed(QsoSettings{}, 18), 18) << "0: the send speed";
  EXPECT_EQ(qso_start_speed({StartMode::operator_calls, 33, false}, 18), 33) << "any whole wpm";
  EXPECT_EQ(qso_start_speed({StartMode::operator_calls, 15, false}, 18), 15);
  // A send speed of 3 is raised to 6, which is also the lowest speed the contacts with random
  // overs may reach.
  EXPECT_EQ(qso_start_speed(QsoSettings{}, 3), 6);
  const QsoSettings defaults;
  EXPECT_EQ(defaults.start_mode, StartMode::station_calls);
  EXPECT_TRUE(defaults.show_copy);
}

}  // namespace
}  // namespace beeplo::qso
