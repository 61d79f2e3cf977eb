// The operator's overs: the texts the messages send, and the hand key's
// decoded overs read into what they say.
#include "contest/model/over.h"

#include <gtest/gtest.h>

namespace beeplo::contest {
namespace {

TEST(OverTest, MessagesSendTheContestTexts) {
  struct Case {
    Message message;
    const char* text;
    OverKind kind;
  };
  const Case cases[] = {
      {Message::cq, "CQ DL1ABC TEST", OverKind::cq},
      {Message::exchange, "5NN 007", OverKind::exchange},
      {Message::tu, "TU DL1ABC", OverKind::tu},
      {Message::my_call, "DL1ABC", OverKind::my_call},
      {Message::his_call, "K1ABC", OverKind::call},
      {Message::query, "?", OverKind::query},
      {Message::agn, "AGN", OverKind::agn},
      {Message::nr_query, "NR?", OverKind::nr_query},
      {Message::call_and_exchange, "K1ABC 5NN 007", OverKind::call_and_exchange},
      {Message::tu_and_log, "TU DL1ABC", OverKind::tu},
      {Message::corrected_tu_and_log, "K1ABC TU DL1ABC", OverKind::tu},
  };
  for (const Case& c : cases) {
    const Over over = over_of(c.message, "DL1ABC", "K1ABC", 7);
    EXPECT_EQ(over.text, c.text);
    EXPECT_EQ(kind_of(over), c.kind) << c.text;
  }
  EXPECT_EQ(over_of(Message::his_call, "DL1ABC", "", 7).text, "");
  EXPECT_EQ(kind_of(over_of(Message::his_call, "DL1ABC", "K1A?", 7)), OverKind::partial_call);
}

TEST(OverTest, MergedOversHoldBothParts) {
  Over over = over_of(Message::his_call, "DL1ABC", "K1ABC", 1);
  over.merge(over_of(Message::exchange, "DL1ABC", "", 1));
  EXPECT_EQ(over.text, "K1ABC 5NN 001");
  EXPECT_EQ(over.call, "K1ABC");
  EXPECT_TRUE(over.exchange);
  EXPECT_EQ(kind_of(over), OverKind::call_and_exchange);
}

// Parts of an over, as a short string: C cq, X exchange, T tu, M my call,
// ? query, A agn, N nr?, and the call last.
std::string parts_of(const Over& over) {
  std::string parts;
  if (over.cq) parts += 'C';
  if (over.exchange) parts += 'X';
  if (over.tu) parts += 'T';
  if (over.my_call) parts += 'M';
  if (over.query) parts += '?';
  if (over.agn) parts += 'A';
  if (over.nr_query) parts += 'N';
  if (!over.call.empty()) parts += " " + over.call;
  return parts;
}

// The exchange keyed on the hand key is read with its cut numbers, the
// report mended where the reader allows one fault.
TEST(OverReaderTest, ReadsTheKeyedExchangeWithCutNumbers) {
  struct Case {
    const char* decoded;
    std::optional<Exchange> exchange;
  };
  const Case cases[] = {
      {"k1abc 5nn ttn", Exchange{599, 9}}, {"k1abc 5#n tt1", Exchange{599, 1}},
      {"5nn 1t3", Exchange{599, 103}},     {"k1abc 599 12", Exchange{599, 12}},
      {"5nn a#3", std::nullopt},           {"tu dl1abc", std::nullopt},
      {"cq dl1abc 5nn 001", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_over(c.decoded, "DL1ABC").exchange_read, c.exchange) << c.decoded;
  }
  EXPECT_EQ(over_of(Message::call_and_exchange, "DL1ABC", "K1ABC", 9, true).text, "K1ABC 5NN TTN");
}

TEST(OverReaderTest, ReadsTheReceiversOversWithTheirTypicalFaults) {
  struct Case {
    const char* decoded;
    const char* parts;
    OverKind kind;
  };
  const Case cases[] = {
      {"cq test dl1abc dl1abc", "CM", OverKind::cq},
      {"cq cq de dl1abd", "CM", OverKind::cq},  // own call with one fault
      {"c# test dl1abc", "CM", OverKind::cq},
      {"cq tst dl1xyz k", "C", OverKind::cq},  // what else a CQ holds is no call
      {"k1abc", " K1ABC", OverKind::call},
      {"K1ABC/P", " K1ABC/P", OverKind::call},
      {"f/dl2xy", " F/DL2XY", OverKind::call},
      {"k1a#c", " K1A?C", OverKind::partial_call},
      {"k1a?", " K1A?", OverKind::partial_call},
      {"?abc", " ?ABC", OverKind::partial_call},
      {"k1abc 5nn 001", "X K1ABC", OverKind::call_and_exchange},
      {"k1abc 5n 1", "X K1ABC", OverKind::call_and_exchange},
      {"k1abc 5#n tt1", "X K1ABC", OverKind::call_and_exchange},
      {"de dl1abc k1abc 599 12", "XM K1ABC", OverKind::call_and_exchange},
      {"5nn tt1", "X", OverKind::exchange},
      {"599 12", "X", OverKind::exchange},
      {"123", "X", OverKind::exchange},
      {"?", "?", OverKind::query},
      {"agn", "A", OverKind::agn},
      {"agn?", "A", OverKind::agn},
      {"ag#", "A", OverKind::agn},
      {"nr?", "N", OverKind::nr_query},
      {"nr", "N", OverKind::nr_query},
      {"tu dl1abc", "TM", OverKind::tu},
      {"tu dl1ab", "TM", OverKind::tu},
      {"tnx", "T", OverKind::tu},
      {"r tu", "T", OverKind::tu},
      {"k1abc tu", "T K1ABC", OverKind::tu},  // the corrected call, then TU
      {"dl1abc", "M", OverKind::my_call},
      {"", "", OverKind::nothing},
      {"ee", "", OverKind::nothing},
      {"xyz #", "", OverKind::nothing},
  };
  for (const Case& c : cases) {
    const Over over = read_over(c.decoded, "DL1ABC");
    EXPECT_EQ(parts_of(over), c.parts) << '"' << c.decoded << '"';
    EXPECT_EQ(kind_of(over), c.kind) << '"' << c.decoded << '"';
  }
  EXPECT_EQ(read_over("k1abc  5nn", "DL1ABC").text, "K1ABC 5NN");
  // Without an own call set, a call is a call.
  EXPECT_EQ(parts_of(read_over("dl1abc", "")), " DL1ABC");
}

}  // namespace
}  // namespace beeplo::contest
