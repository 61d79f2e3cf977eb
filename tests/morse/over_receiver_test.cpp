// The hand key's overs for the interactive trainers, from scripted key
// lines keyed as a person keys.
#include "morse/over_receiver.h"

#include <vector>

#include "morse/morse_state.h"
#include "screen/output_pane.h"
#include "screen/screen.h"
#include "settings/settings.h"
#include "support/cts_keying.h"
#include "support/program_test.h"
#include "testkit/key_timeline.h"

namespace beeplo {
namespace {

using platform::Nanoseconds;
using testing::ms;
using testing::seconds;

class OverReceiverTest : public testing::ProgramTest {
 protected:
  OverReceiverTest() {
    settings = settings_default_values;
    screen_init();
    pane_open(0, 2, 79, 24, attribute_normal, 1, 1);
  }
  // Keys a text at a speed from a time on; when its last key-up is.
  Nanoseconds key(const std::string& text, double wpm, Nanoseconds at, double jitter = 0.08,
                  std::uint64_t seed = 1) {
    testkit::Keying keying;
    keying.wpm = wpm;
    keying.start = at;
    keying.element_jitter = keying.gap_jitter = jitter;
    keying.seed = seed;
    const testkit::KeyTimeline timeline = testkit::key_text(text, keying);
    return testing::cts_key(sim, platform::ComPort::com1, timeline);
  }
  // Polls as a trainer's loop does, every 10 ms until `until`.
  std::vector<KeyedOver> overs_until(OverReceiver& receiver, Nanoseconds until) {
    std::vector<KeyedOver> overs;
    while (sim.now() < until) {
      if (auto over = receiver.poll()) overs.push_back(*over);
      sim.wait_until(sim.now() + ms(10));
    }
    return overs;
  }
};

TEST_F(OverReceiverTest, APauseOfThreeWordGapsEndsTheOverAndShorterOnesDoNot) {
  // At 25 wpm a unit is 48 ms: three word gaps are 1 s.
  const Nanoseconds first_end = key("K1ABC 5NN 001", 25, ms(100));
  // Half a second: a long word gap, still the same over.
  const Nanoseconds second_end = key("TU", 25, first_end + ms(500), 0.08, 2);
  // Two seconds: a new over, keyed faster.
  const Nanoseconds third_start = second_end + seconds(2);
  const Nanoseconds third_end = key("CQ TEST", 32, third_start, 0.08, 3);
  OverReceiver receiver(25);
  const std::vector<KeyedOver> overs = overs_until(receiver, third_end + seconds(2));
  ASSERT_EQ(overs.size(), 2u);
  EXPECT_EQ(overs[0].text, "k1abc 5nn 001 tu");
  EXPECT_NEAR(static_cast<double>(overs[0].start), static_cast<double>(ms(100)), 11e6);
  // It ends when three word gaps have passed after the last key-up.
  const double unit = 48e6;
  EXPECT_NEAR(static_cast<double>(overs[0].end - second_end), 21 * unit, 4 * unit);
  EXPECT_EQ(overs[1].text, "cq test");
  EXPECT_NEAR(static_cast<double>(overs[1].start), static_cast<double>(third_start), 11e6);
  EXPECT_EQ(receiver.stop_key(), 0);
  EXPECT_EQ(settings.receive_fixed_unit, 0) << "automatic speed while it receives";
}

// A trainer busy when the key goes down (reading the over before, say)
// comes to the key late: the over still starts at the key's edge and its
// first mark is as long as it was keyed, so a dash stays a dash.
TEST_F(OverReceiverTest, AnOverTheTrainerComesToLateStartsAtTheKeysEdge) {
  struct Case {
    const char* keyed;
    const char* read;
    Nanoseconds late;
    double first_mark_ms;
  };
  // At 20 wpm a dot is 60 ms and a dash 180 ms: 90 ms late left half of
  // the dash, a dot.
  for (const Case c : {Case{"K", "k", ms(90), 180}, Case{"TEST", "test", ms(150), 180},
                       Case{"EE", "ee", ms(30), 60}}) {
    SCOPED_TRACE(c.keyed);
    const Nanoseconds start = sim.now() + ms(100);
    const Nanoseconds end = key(c.keyed, 20, start, 0.0);
    OverReceiver receiver(20);
    sim.wait_until(start + c.late);
    const std::vector<KeyedOver> overs = overs_until(receiver, end + seconds(3));
    ASSERT_EQ(overs.size(), 1u);
    EXPECT_EQ(overs[0].text, c.read);
    EXPECT_EQ(overs[0].start, start);
    ASSERT_FALSE(overs[0].marks.empty());
    EXPECT_NEAR(overs[0].marks[0].down, c.first_mark_ms, 6);
  }
}

// Two overs joined as one: the first's marks, then the second's after the
// real gap between the two (the first's last key-up to the second's first
// key-down, not the pause the receiver measured to its end), the texts
// and what was measured of both, and the second's end.
TEST_F(OverReceiverTest, TwoOversJoinedAreOneOverWithTheRealGapBetween) {
  const Nanoseconds first_end = key("DL2XYZ", 25, ms(100));
  const Nanoseconds second_start = first_end + seconds(2);
  const Nanoseconds second_end = key("DE W1AW K", 25, second_start, 0.08, 2);
  OverReceiver receiver(25);
  const std::vector<KeyedOver> overs = overs_until(receiver, second_end + seconds(2));
  ASSERT_EQ(overs.size(), 2u);
  KeyedOver joined = overs[0];
  over_join(joined, overs[1]);
  EXPECT_EQ(joined.text, "dl2xyz de w1aw k");
  EXPECT_EQ(joined.start, overs[0].start);
  EXPECT_EQ(joined.end, overs[1].end);
  ASSERT_EQ(joined.marks.size(), overs[0].marks.size() + overs[1].marks.size());
  const std::size_t last = overs[0].marks.size() - 1;
  EXPECT_NEAR(joined.marks[last].up, static_cast<double>(second_start - first_end) / 1e6, 12);
  EXPECT_EQ(joined.marks.back().down, overs[1].marks.back().down);
  EXPECT_EQ(joined.elements.size(), overs[0].elements.size() + overs[1].elements.size());
  EXPECT_EQ(joined.word_units_ms.size(),
            overs[0].word_units_ms.size() + overs[1].word_units_ms.size());
}

// What the receiver measured comes with the over: its unit after each
// word, as the operator keyed it, and each element in order.
TEST_F(OverReceiverTest, TheOverCarriesTheUnitOfEachWordAndEveryElement) {
  // 18 wpm (a unit of 66.7 ms), then a step to 24 wpm (50 ms) for the last
  // word; the receiver starts from 30 wpm.
  testkit::Keying keying;
  keying.wpm = 18;
  keying.start = ms(100);
  keying.element_jitter = keying.gap_jitter = 0.05;
  keying.steps = {{10, 24.0 / 18}};
  const testkit::KeyTimeline timeline = testkit::key_text("PARIS PARIS TEST", keying);
  testing::cts_key(sim, platform::ComPort::com1, timeline);
  OverReceiver receiver(30);
  const std::vector<KeyedOver> overs = overs_until(receiver, timeline.end() + seconds(3));
  ASSERT_EQ(overs.size(), 1u);
  EXPECT_EQ(overs[0].text, "paris paris test");
  ASSERT_EQ(overs[0].word_units_ms.size(), 3u);
  EXPECT_NEAR(overs[0].word_units_ms[0], 66.7, 7);
  EXPECT_NEAR(overs[0].word_units_ms[1], 66.7, 7);
  // From the word's last character, one dash here.
  EXPECT_NEAR(overs[0].word_units_ms[2], 50, 10);
  const std::string paris =
      ".--."
      ".-"
      ".-."
      ".."
      "...";
  const std::string pattern = paris + paris +
                              "-"
                              "."
                              "..."
                              "-";
  ASSERT_EQ(overs[0].elements.size(), pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool dash = pattern[i] == '-';
    EXPECT_EQ(overs[0].elements[i].dash, dash) << i;
    const double unit = i < 28 ? 66.7 : 50;
    EXPECT_NEAR(overs[0].elements[i].length_ms, (dash ? 3 : 1) * unit,
                (dash ? 3 : 1) * unit * 0.2 + 5)
        << i;
  }
  // Nothing is kept once the over is given.
  EXPECT_TRUE(morse.received_units.empty() && morse.received_elements.empty());
}

// The loop looks at the key only every 10 ms, but the tone follows each
// edge of the hand key at once for as long as the key is open, and no
// longer.
TEST_F(OverReceiverTest, TheToneFollowsTheHandKeysEdgesWhileItIsOpen) {
  testkit::Keying keying;
  keying.wpm = 25;
  keying.start = ms(103);  // between two of the loop's looks
  keying.seed = 4;
  const testkit::KeyTimeline timeline = testkit::key_text("TEST", keying);
  testing::cts_key(sim, platform::ComPort::com1, timeline);
  std::vector<KeyedOver> overs;
  {
    OverReceiver receiver(25);
    overs = overs_until(receiver, timeline.end() + seconds(2));
  }
  sim.cts_at(platform::ComPort::com1, sim.now() + ms(5), true);
  sim.wait_until(sim.now() + ms(10));
  ASSERT_EQ(overs.size(), 1u);
  EXPECT_EQ(overs[0].text, "test");
  std::vector<testkit::KeyEdge> by_edge;
  for (const platform::SimEvent& e : sim.events_of(platform::SimEventKind::speaker)) {
    if (e.port != 0) by_edge.push_back({e.time, e.value == 1});
  }
  ASSERT_EQ(by_edge.size(), timeline.edges.size()) << "nothing after the key is closed";
  for (std::size_t i = 0; i < by_edge.size(); ++i) {
    EXPECT_EQ(by_edge[i].time, timeline.edges[i].time) << i;
    EXPECT_EQ(by_edge[i].down, timeline.edges[i].down) << i;
  }
  // The program's own switches only confirm the key: none puts the tone
  // out while the key is down, the over's first mark included (the
  // receiver starts on it with the key already down and the tone on).
  const auto down_at = [&](Nanoseconds t) {
    bool down = false;
    for (const testkit::KeyEdge& e : timeline.edges) {
      if (e.time <= t) down = e.down;
    }
    return down;
  };
  for (const platform::SimEvent& e : sim.events_of(platform::SimEventKind::speaker)) {
    if (e.port == 0 && e.value == 0) {
      EXPECT_FALSE(down_at(e.time)) << "off at " << e.time;
    }
  }
}

TEST_F(OverReceiverTest, TheOperatorsReceiveSettingsComeBack) {
  settings.receive_fixed_unit = 22;
  settings.receive_unit = 22;
  settings.receive_idle_limit = 330;
  {
    OverReceiver receiver(20);
    EXPECT_EQ(settings.receive_fixed_unit, 0);
    EXPECT_EQ(settings.receive_unit, receive_unit_of_wpm(20));
    EXPECT_EQ(receive_unit_of_wpm(20), 25) << "60 ms in key samples of 2.42 ms";
  }
  EXPECT_EQ(settings.receive_fixed_unit, 22);
  EXPECT_EQ(settings.receive_unit, 22);
  EXPECT_EQ(settings.receive_idle_limit, 330);
  EXPECT_EQ(morse.receive_keep, 0);
}

}  // namespace
}  // namespace beeplo
