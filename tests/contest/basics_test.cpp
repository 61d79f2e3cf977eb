// The model's building blocks: Morse timing, the matching of calls and the
// marking of a copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contest/model/calls.h"
#include "contest/model/copy_marks.h"
#include "contest/model/exchange.h"
#include "contest/model/morse_timing.h"
#include "random/random.h"

namespace beeplo::contest {
namespace {

TEST(MorseTimingTest, KeysPARISTimingWithoutTheTrailingGap) {
  // PARIS with its word gap is 50 units; the text alone ends 7 earlier.
  EXPECT_EQ(units_of("PARIS"), 43);
  EXPECT_EQ(duration_ns_at_wpm("PARIS", 20), 43 * 60 * ns_per_ms);
  EXPECT_EQ(duration_ns_at_cpm("PARIS", 100), duration_ns_at_wpm("PARIS", 20));
  EXPECT_EQ(units_of("E  E"), 1 + 7 + 1);
  EXPECT_EQ(units_of(" e "), 1);
  EXPECT_EQ(units_of("E#E"), 1 + 3 + 1);  // no code: nothing keyed, no gap
  EXPECT_EQ(units_of(""), 0);
  const std::vector<KeyStretch> an = {{true, 1}, {false, 1}, {true, 3}, {false, 3},
                                      {true, 3}, {false, 1}, {true, 1}};
  EXPECT_EQ(keying_of("AN"), an);
  EXPECT_EQ(keying_of("an"), an);
  EXPECT_EQ(unit_ns_at_wpm(0), unit_ns_at_wpm(1));
}

TEST(CallsTest, NormalizesCallsAndRefusesWhatIsNoCall) {
  EXPECT_EQ(normalize_call(" f/dl1abc/p "), "F/DL1ABC/P");
  EXPECT_EQ(normalize_call("K1ABC/QRP"), "K1ABC/QRP");
  for (const char* bad :
       {"", "  ", "K1 ABC", "/K1ABC", "K1ABC/", "K1//ABC", "K1ABC?", "K1ÄBC", "ABCDEFGHIJKLMNOP"}) {
    EXPECT_EQ(normalize_call(bad), "") << bad;
  }
}

TEST(CallsTest, MatchesACallAsAStationHearsIt) {
  struct Case {
    const char* sent;
    const char* real;
    CallMatch match;
  };
  const Case cases[] = {
      {"K1ABC", "K1ABC", CallMatch::exact},
      {"K1ABD", "K1ABC", CallMatch::nearly},   // one wrong
      {"K1AC", "K1ABC", CallMatch::nearly},    // one missing
      {"K1ABCC", "K1ABC", CallMatch::nearly},  // one extra
      {"K1AB?", "K1ABC", CallMatch::nearly},   // partial
      {"?ABC", "K1ABC", CallMatch::nearly},
      {"K1A#C", "K1ABC", CallMatch::nearly},  // unreadable on the hand key
      {"K1ABC?", "K1ABC", CallMatch::nearly},
      {"ABC", "K1ABC", CallMatch::nearly},        // a part of it
      {"K1ABC", "K1ABC/P", CallMatch::nearly},    // the portable form
      {"DL1ABC", "F/DL1ABC", CallMatch::nearly},  // the prefixed form
      {"K1XYZ", "K1ABC", CallMatch::none},
      {"K?", "K1ABC", CallMatch::none},  // too little to be meant
      {"AB", "K1ABC", CallMatch::none},
      {"W1AB?", "K1ABC", CallMatch::none},
      {"", "K1ABC", CallMatch::none},
  };
  for (const Case& c : cases) EXPECT_EQ(match_call(c.sent, c.real), c.match) << c.sent;
}

TEST(CallsTest, CallSourceReplaysItsDrawsAfterARewind) {
  int made = 0;
  CallSource source([&made](std::uint64_t) {
    ++made;
    return made == 2 ? std::string("not a call") : "K" + std::to_string(made) + "AA";
  });
  Random random(1);
  const auto none_in_use = [](const std::string&) { return false; };
  EXPECT_EQ(source.next(random, none_in_use), "K1AA");
  const std::size_t position = source.position();
  const std::string second = source.next(random, none_in_use);  // made up: the draw was no call
  EXPECT_EQ(normalize_call(second), second);
  EXPECT_EQ(source.next(random, [](const std::string& call) { return call == "K3AA"; }), "K4AA");
  source.rewind(position);
  EXPECT_EQ(source.next(random, none_in_use), second);
  EXPECT_EQ(made, 4);
}

std::string marks_text(const std::vector<CopyMark>& marks) {
  // Right characters as they are, then [x] wrong, -x missing, +x extra.
  std::string text;
  for (const CopyMark& mark : marks) {
    switch (mark.kind) {
      case MarkKind::right:
        text += mark.sent;
        break;
      case MarkKind::wrong:
        text += std::string("[") + mark.typed + "]";
        break;
      case MarkKind::missing:
        text += std::string("-") + mark.sent;
        break;
      case MarkKind::extra:
        text += std::string("+") + mark.typed;
        break;
    }
  }
  return text;
}

TEST(CopyMarksTest, MarksEachErrorOnceByAligningTheCopy) {
  struct Case {
    const char* sent;
    const char* typed;
    const char* marked;
    int errors;
  };
  const Case cases[] = {
      {"DL1ABC", "dl1abc", "DL1ABC", 0},
      {"DL1ABC", "DL1AC", "DL1A-BC", 1},
      {"K1ABC", "K1ABBC", "K1AB+BC", 1},
      {"K1ABC", "K1AXC", "K1A[X]C", 1},
      {"F/DL1ABC", "DL1ABC", "-F-/DL1ABC", 2},
      {"K1ABC", "1ABC", "-K1ABC", 1},
      {"AB", "BA", "[B][A]", 2},  // two wrong rather than a missing and an extra
      {"K1ABC", "", "-K-1-A-B-C", 5},
      {"", "K1", "+K+1", 2},
      {"OH2BH", " OH2BH ", "OH2BH", 0},
  };
  for (const Case& c : cases) {
    const std::vector<CopyMark> marks = mark_copy(c.sent, c.typed);
    EXPECT_EQ(marks_text(marks), c.marked) << c.sent << " / " << c.typed;
    EXPECT_EQ(error_count(marks), c.errors) << c.sent << " / " << c.typed;
  }
}

TEST(ExchangeTest, ReadsTypedExchangesWithCutNumbers) {
  struct Case {
    const char* typed;
    std::optional<Exchange> exchange;
  };
  const Case cases[] = {
      {"123", Exchange{599, 123}},
      {"599 123", Exchange{599, 123}},
      {"5nn 1t3", Exchange{599, 103}},
      {"579  7", Exchange{579, 7}},
      {"TT7", Exchange{599, 7}},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"12345", std::nullopt},
      {"5NN", Exchange{599, 599}},  // one field is the number
      {"699 1", std::nullopt},
      {"59 1", std::nullopt},
      {"599 1 2", std::nullopt},
      {"1X3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_exchange(c.typed), c.exchange) << c.typed;
}

// Cut numbers both ways: serials sent cut, and read back from what was
// keyed, with the words around them.
TEST(ExchangeTest, SerialsAreSentCutAndReadBack) {
  const struct {
    int nr;
    const char* full;
    const char* cut;
  } sent[] = {{7, "007", "TT7"},   {9, "009", "TTN"},      {109, "109", "1TN"},
              {990, "990", "NNT"}, {1234, "1234", "1234"}, {1900, "1900", "1NTT"}};
  for (const auto& c : sent) {
    EXPECT_EQ(serial_text(c.nr), c.full);
    EXPECT_EQ(serial_text(c.nr, true), c.cut);
    EXPECT_EQ(read_exchange(std::string("5NN ") + c.cut), (Exchange{599, c.nr})) << c.cut;
    EXPECT_EQ(parse_exchange(std::string("5NN ") + c.cut), (Exchange{599, c.nr})) << c.cut;
  }
  struct Case {
    const char* keyed;
    std::optional<Exchange> exchange;
  };
  const Case cases[] = {
      {"5NN TT7", Exchange{599, 7}},
      {"K1ABC 5NN A4", Exchange{599, 14}},  // the call passed over
      {"599 1T3 TU", Exchange{599, 103}},
      {"579 12", Exchange{579, 12}},
      {"12", Exchange{599, 12}},
      {"T45", Exchange{599, 45}},   // a digit: a serial without a report
      {"TTN", std::nullopt},        // cut numbers alone: a word, no serial
      {"5NN", std::nullopt},        // a report alone
      {"599", Exchange{599, 599}},  // digits alone: a serial
      {"5NN TT", std::nullopt},     // 0 is no serial
      {"TU DL1ABC", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_exchange(c.keyed), c.exchange) << c.keyed;
}

}  // namespace
}  // namespace beeplo::contest
