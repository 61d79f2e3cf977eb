#include "qso/over_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace beeplo::qso {
namespace {

// The operator is W1AW, working DL1ABC (HANS); G4XYZ called as well.
ReadingContext context() { return {"W1AW", {"DL1ABC", "G4XYZ"}, "HANS"}; }

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// What was understood, the calls and the end of an over: the receiver's
// text in lower case, its errors, the prosign characters.
TEST(OverReaderTest, UnderstandsCallsWordsAndTheEndOfAnOver) {
  struct Case {
    const char* over;
    const char* understood;
    CallCheck called;  // DL1ABC in the called place
    CallCheck sender;  // W1AW in the sender's place
    bool in_order;
    OverEnd end;
    const char* unread = "";
  };
  const Case cases[] = {
      {"dl1abc de w1aw w1aw k", "DL1ABC DE W1AW W1AW K", CallCheck::right, CallCheck::right, true,
       OverEnd::k},
      {"Dl1AbC De W1aW KN", "DL1ABC DE W1AW KN", CallCheck::right, CallCheck::right, true,
       OverEnd::kn},
      {"DE W1AW W1AW K", "DE W1AW W1AW K", CallCheck::absent, CallCheck::right, false, OverEnd::k},
      // Without DE the own call is still the sender's.
      {"DL1ABC W1AW K", "DL1ABC W1AW K", CallCheck::right, CallCheck::right, false, OverEnd::k},
      // One wrong, missing or unreadable character in a call: the call is
      // recognised, but it is not right.
      {"dl1abd de w1aw k", "DL1ABC(DL1ABD) DE W1AW K", CallCheck::near, CallCheck::right, false,
       OverEnd::k},
      {"dl1a#c de w1a k", "DL1ABC(DL1A#C) DE W1AW(W1A) K", CallCheck::near, CallCheck::near, false,
       OverEnd::k},
      {"dl1abc de w1awe k", "DL1ABC DE W1AW(W1AWE) K", CallCheck::right, CallCheck::near, false,
       OverEnd::k},
      // The calls the wrong way round, another call, the other caller.
      {"w1aw de dl1abc k", "W1AW DE DL1ABC K", CallCheck::wrong, CallCheck::wrong, false,
       OverEnd::k},
      {"k9zzz de w1aw k", "K9ZZZ DE W1AW K", CallCheck::wrong, CallCheck::right, false, OverEnd::k},
      // An unreadable DE between two calls.
      {"dl1abc d# w1aw bk", "DL1ABC DE(D#) W1AW BK", CallCheck::right, CallCheck::right, true,
       OverEnd::bk},
      // One error in each word, still understood.
      {"dl1abc de w1aw tnk fer cal1 ur rs# 599 namr bob qtg boston kn",
       "DL1ABC DE W1AW TNX(TNK) FER CALL(CAL1) UR RST(RS#) 599 NAME(NAMR) BOB QTH(QTG) BOSTON KN",
       CallCheck::right, CallCheck::right, true, OverEnd::kn},
      // The prosign characters of the receiver, also without a word gap,
      // and their letter forms; a lone '#' at the end is KN keyed as one.
      {"= ur 5nn > dl1abc de w1aw #", "= UR 599 AR DL1ABC DE W1AW KN(#)", CallCheck::right,
       CallCheck::right, true, OverEnd::kn},
      {"tnx hans 73@ e e", "TNX HANS 73 SK E E", CallCheck::absent, CallCheck::absent, false,
       OverEnd::sk},
      {"< cq cq de w1aw ; ar", "KA CQ CQ DE W1AW SN AR", CallCheck::absent, CallCheck::right, false,
       OverEnd::ar},
      {"TU 73 SK", "TU 73 SK", CallCheck::absent, CallCheck::absent, false, OverEnd::sk},
      // A call asked about ends its group of calls.
      {"dl1abc de w1aw? k9zzz? k", "DL1ABC DE W1AW K9ZZZ K", CallCheck::right, CallCheck::right,
       true, OverEnd::k},
      // Words it cannot read or does not know.
      {"dl1abc de w1aw xqzv ##x k", "DL1ABC DE W1AW K", CallCheck::right, CallCheck::right, true,
       OverEnd::k, "XQZV ##X"},
      // A rig's name looks like a call but is none.
      {"rig ic7300 pwr 100w ant dipole k", "RIG IC7300 PWR 100W ANT DIPOLE K", CallCheck::absent,
       CallCheck::absent, false, OverEnd::k},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    const OverReading r = over_read(c.over, context());
    EXPECT_EQ(r.understood_text(), c.understood);
    EXPECT_EQ(called_check(r, 0), c.called);
    EXPECT_EQ(sender_check(r), c.sender);
    EXPECT_EQ(calls_in_order(r, 0), c.in_order);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(joined(r.unread), c.unread);
  }
}

// The report, the name and the location, once or twice, with cut numbers
// and unreadable characters.
TEST(OverReaderTest, TakesReportNameAndLocation) {
  struct Case {
    const char* over;
    int report;
    bool report_unclear;
    const char* name;  // "" none; a value with '#' is unclear
    const char* qth;
    const char* unread = "";
  };
  const Case cases[] = {
      {"UR RST 599 599 NAME BOB BOB QTH BOSTON MA BOSTON MA", 599, false, "BOB", "BOSTON MA"},
      {"ur 5nn 5nn name hr is bob qth hr new york new york", 599, false, "BOB", "NEW YORK"},
      {"RST 57N NAME IS AL QTH NR DALLAS TX", 579, false, "AL", "DALLAS TX"},
      // The beginner's plain words, and the old hand's terse ones.
      {"TNX FOR CALL UR RST IS 579 579 MY NAME IS AL AL MY QTH IS NEAR DALLAS DALLAS HOPE CU "
       "AGN SORRY",
       579, false, "AL", "DALLAS"},
      {"TU FER CALL UR 5NN OP AL QTH HR DALLAS QRV 30 YRS HW CPI?", 599, false, "AL", "DALLAS"},
      {"ur rst enn enn op jim", 599, false, "JIM", ""},
      {"599 NAME BOB", 599, false, "BOB", ""},
      // One copy unreadable, the other one clear.
      {"ur 5#9 589 name b#b bob qth bost#n boston", 589, false, "BOB", "BOSTON", "5#9 B#B BOST#N"},
      {"name b#b qth boston", 0, false, "B#B", "BOSTON", "B#B"},
      {"ur rst 5#9 5#9 name bob", 0, true, "BOB", "", "5#9 5#9"},
      // A city that is also a word, and the station's name as the
      // operator's.
      {"QTH NICE NICE NAME HANS", 0, false, "HANS", "NICE"},
      // Not reports: a power, a number of years, a temperature.
      {"PWR 100W BEEN HAM FER 30 YRS TEMP 15C", 0, false, "", ""},
      // A second word that is no repetition is not part of the name.
      {"NAME BOB XQZV", 0, false, "BOB", "", "XQZV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    const OverReading r = over_read(c.over, context());
    EXPECT_EQ(r.report, c.report);
    EXPECT_EQ(r.report_unclear, c.report_unclear);
    EXPECT_EQ(r.name ? r.name->value : "", c.name);
    if (r.name) {
      EXPECT_EQ(r.name->clear, std::string(c.name).find('#') == std::string::npos);
    }
    EXPECT_EQ(r.qth ? r.qth->value : "", c.qth);
    EXPECT_EQ(joined(r.unread), c.unread);
    EXPECT_TRUE(r.content);
  }
}

TEST(OverReaderTest, TakesQuestionsAndRequests) {
  struct Case {
    const char* over;
    std::vector<Question> questions;
    SpeedRequest speed = SpeedRequest::none;
    int speed_wpm = 0;
    bool content = false;
  };
  const Case cases[] = {
      {"NAME? QTH? RST?", {Question::name, Question::qth, Question::report}},
      {"ur name ? k", {Question::name}},
      {"pse ur qth", {Question::qth}},
      {"NAME AGN", {Question::name}},
      {"PSE AGN", {Question::repeat}},
      {"?", {Question::repeat}},
      {"?? agn?", {Question::repeat}},
      {"PSE RPT", {Question::repeat}},
      {"RPT?", {Question::report}},
      {"RIG? ANT? PWR? WX?",
       {Question::rig, Question::antenna, Question::power, Question::weather}},
      {"UR CALL?", {Question::call}},
      {"QRZ?", {Question::qrz}},
      {"QRL?", {Question::qrl}},
      {"QRS", {}, SpeedRequest::slower},
      {"pse qrs 12 k", {}, SpeedRequest::slower, 12},
      {"QRQ", {}, SpeedRequest::faster},
      // HW? asks how the station copies.
      {"TNX FER RPT HW?", {Question::copy}, SpeedRequest::none, 0, true},
      {"HW CPY?", {Question::copy}},
      {"R R FB UR QTH?", {Question::qth}, SpeedRequest::none, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    const OverReading r = over_read(c.over, context());
    EXPECT_EQ(r.questions, c.questions);
    EXPECT_EQ(r.speed_request, c.speed);
    EXPECT_EQ(r.speed_wpm, c.speed_wpm);
    EXPECT_EQ(r.content, c.content);
  }
}

TEST(OverReaderTest, TakesCqClosingAndPartialCalls) {
  const OverReading cq = over_read("cq cq cq de w1aw w1aw k", context());
  EXPECT_TRUE(cq.cq);
  EXPECT_EQ(sender_check(cq), CallCheck::right);
  EXPECT_FALSE(cq.content);

  const OverReading end = over_read("tnx fer qso hans 73 sk e e", context());
  EXPECT_TRUE(end.closing);
  EXPECT_TRUE(end.dit_dit);
  EXPECT_TRUE(end.unread.empty()) << "the station's own name is understood";

  // The usual closing words are read, none of them a request: CU AGN is no
  // PSE AGN, EE the last dits keyed as one word.
  for (const char* words : {"TNX QSO HPE CU AGN 72 GL GB EE", "CUL 73 ES 88 CUSN E E",
                            "TNX FER NICE QSO BEST 73 GD DX CU SOON"}) {
    SCOPED_TRACE(words);
    const OverReading closing = over_read(words, context());
    EXPECT_TRUE(closing.closing);
    EXPECT_TRUE(closing.unread.empty()) << joined(closing.unread);
    EXPECT_TRUE(closing.questions.empty());
  }
  EXPECT_TRUE(over_read("TNX QSO 73 EE", context()).dit_dit);

  // What the operator told of the topics, as told.
  const OverReading told = over_read("RIG IC7300 PWR 100W ANT DIPOLE WX SUNNY TEMP 5C", context());
  EXPECT_EQ(told.rig_told, "IC7300");
  EXPECT_EQ(told.antenna_told, "DIPOLE");
  EXPECT_EQ(told.weather_told, "SUNNY");
  EXPECT_EQ(told.temperature_told, "5C");
  EXPECT_EQ(over_read("RIG K#", context()).rig_told, "") << "an unreadable rig is not told";

  const OverReading partial = over_read("DL1? AGN", context());
  EXPECT_EQ(partial.partial_calls, std::vector<std::string>{"DL1"});
  const OverReading suffix = over_read("XYZ?", context());
  EXPECT_EQ(suffix.partial_calls, std::vector<std::string>{"XYZ"});

  // The second station of the context.
  const OverReading other = over_read("G4XYZ DE W1AW", context());
  EXPECT_EQ(called_check(other, 1), CallCheck::right);
  EXPECT_EQ(called_check(other, 0), CallCheck::wrong);
  EXPECT_TRUE(calls_reversed(over_read("W1AW DE DL1ABC", context()), 0));
}

TEST(OverReaderTest, NothingUnderstoodFromNoiseOrNothing) {
  for (const char* over : {"", "   ", "#### ##", "\x01\x7f"}) {
    SCOPED_TRACE(over);
    const OverReading r = over_read(over, context());
    EXPECT_TRUE(r.nothing_understood());
    EXPECT_FALSE(r.content);
  }
  // Characters that are not the receiver's are unreadable, not lost.
  const OverReading typed = over_read(
      "NAME B\xc3\xb6"
      "B",
      context());
  ASSERT_TRUE(typed.name);
  EXPECT_FALSE(typed.name->clear);
}

// Whatever comes in (noise, long typed lines, any bytes), the reader
// takes it without a fault.
TEST(OverReaderTest, ReadsAnyBytes) {
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  const std::string pieces[] = {"DL1ABC", "W1AW", "DE",  "?",   "#",   "NAME", "QTH",
                                "RST",    "5NN",  "PSE", "AGN", "QRS", "=",    ">",
                                "@",      "K",    "KN",  "BK",  "73"};
  for (int i = 0; i < 2000; ++i) {
    std::string over;
    const unsigned length = next() % 40;
    for (unsigned k = 0; k < length; ++k) {
      if (next() % 2) {
        over += pieces[next() % std::size(pieces)];
        over += ' ';
      } else {
        over += static_cast<char>(next() % 256);
      }
    }
    const OverReading r = over_read(over, context());
    for (const Understood& u : r.understood) ASSERT_FALSE(u.text.empty()) << over;
  }
  std::string long_line;
  for (int i = 0; i < 50000; ++i) long_line += "E ";
  EXPECT_TRUE(over_read(long_line, context()).dit_dit);
  EXPECT_TRUE(over_read(std::string(100000, 'E'), context()).nothing_understood());
}

// The whole-over reading of the hand key knows what the operator may tell
// of: the contact's calls and the station's name, the words the station
// understands, and the names, towns, rigs and antennas stations are drawn
// from; of the towns no word of one or two letters ("EL" of "EL PASO").
TEST(OverReaderTest, TheWholeOverReadingKnowsWhatOperatorsTellOf) {
  const OverLexicon lexicon = reading_lexicon(context());
  const auto has = [](const std::vector<std::string>& list, const std::string& w) {
    return std::find(list.begin(), list.end(), w) != list.end();
  };
  EXPECT_TRUE(has(lexicon.calls, "W1AW"));
  EXPECT_TRUE(has(lexicon.calls, "DL1ABC"));
  EXPECT_TRUE(has(lexicon.calls, "G4XYZ"));
  EXPECT_TRUE(has(lexicon.words, "HANS"));
  EXPECT_TRUE(has(lexicon.words, "TNX"));
  for (const char* told : {"PETER", "MUENCHEN", "BOSTON", "PASO", "KX3", "LONG WIRE", "UP"}) {
    EXPECT_TRUE(has(lexicon.names, told)) << told;
  }
  for (const std::string& w : lexicon.names) EXPECT_FALSE(w == "EL" || w == "MA") << w;
}

}  // namespace
}  // namespace beeplo::qso
