// A contact of the QSO trainer in the built program, in a pseudo-terminal:
// answered on the hand key by a person's fist through the fifo key line in
// real time and read whole; and answered by typing, an over pasted into the
// typing pane at once and arriving whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_exit.h"
#include "e2e/pty_terminal.h"
#include "e2e/qso_terminal.h"
#include "e2e/real_time_keying.h"
#include "testkit/human_fist.h"
#include "testkit/key_timeline.h"

namespace beeplo::e2e {
namespace {

const std::vector<std::string>& calls = qso_calls;

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

class KeyedContactOnTerminal : public ::testing::Test {
 protected:
  // The QSO trainer, the station calling CQ evenly on a quiet band, the
  // answers keyed on the hand key or typed; in its contact screen.
  void start(const std::string& answers) {
    ASSERT_NO_FATAL_FAILURE(qso_contact_open(t_, dir_.path(), {.answers = answers, .trace = true}));
  }
  void TearDown() override {
    if (fifo_ >= 0) ::close(fifo_);
  }
  // The station's call from its CQ, once the CQ is over.
  std::string cq_call() { return qso_cq_call(qso_cq_on_screen(t())); }
  // The last over read whole so far, from the trace's notes (the trace's
  // writer is a moment behind the program).
  std::string last_over_read() const {
    const std::string mark = " note over read ";
    std::string read;
    std::ifstream in(dir_.path() / "trace.txt");
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(mark);
      if (at != std::string::npos) read = line.substr(at + mark.size());
    }
    return read;
  }
  // The trace's notes, one a line.
  std::string trace_notes() const {
    std::string notes;
    std::ifstream in(dir_.path() / "trace.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.find(" note ") != std::string::npos) notes += line + "\n";
    }
    return notes;
  }
  // Keys a timeline into the fifo in real time.
  void key(const testkit::KeyTimeline& timeline) {
    key_in_real_time(timeline,
                     [&](bool down) { EXPECT_EQ(::write(fifo_, down ? "1" : "0", 1), 1); });
  }
  // F4 ends the contact; the check (showing `sending` when it is given),
  // then back to the main menu and out.
  void end_and_leave(const std::string& sending) {
    t().type("\x1bOS");
    ASSERT_TRUE(t().wait_for_text("T H E   C O N T A C T   C H E C K E D")) << t().screen_text();
    if (!sending.empty()) {
      EXPECT_TRUE(t().wait_for_text(sending)) << t().screen_text();
    }
    t().type(" ");
    ASSERT_TRUE(t().wait_for_text("Start a Contact")) << t().screen_text();
    t().type("\x1b");
    exit_from_main_menu(t());
  }
  PtyTerminal& t() { return *t_; }

  ScratchDir dir_;
  std::optional<PtyTerminal> t_;
  int fifo_ = -1;
};

// The answer to the CQ keyed by a person: uneven elements, a heavy weight,
// long dashes, word gaps of four and a half units, a speed that rises
// through the over and a slow first word. The station reads it whole, and
// the check reports the sending.
TEST_F(KeyedContactOnTerminal, AnOverKeyedByAPersonsFistIsReadWhole) {
  ASSERT_NO_FATAL_FAILURE(start("keyed"));
  fifo_ = ::open((dir_.path() / "key").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fifo_, 0) << "the program holds the fifo open";
  const std::string call = cq_call();
  ASSERT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << t().screen_text();

  testkit::Fist person;
  person.jitter = 0.08;
  person.weight = 56;
  person.dash_ratio = 3.3;
  person.word_gap_units = 4.5;
  person.drift = 0.1;
  person.first_word = 0.8;
  const std::string over = call + " DE W1AW UR RST 579 579 NAME PETE PETE K";
  // One keying for every run (the fist's draws are the test's, not the
  // program's): what the test checks is the reading, not one seed's luck.
  key(testkit::key_text(over, testkit::fist_keying(person, over, 24, 0, 7)));
  // The over as read whole, in the trace beside the live decoding of it
  // (which runs the words of four and a half units together). The
  // receiver may end an over at a pause of two word gaps at its speed and
  // the trainer take what follows before its answer as the same over: the
  // parts are read again whole together each time.
  EXPECT_TRUE(t().wait_for([&] { return last_over_read() == lower(over); }, LookEvery{100ms}))
      << trace_notes();
  EXPECT_NE(trace_notes().find(" note over live "), std::string::npos);
  ASSERT_TRUE(t().wait_for_text("understood: " + call + " DE W1AW")) << t().screen_text();
  ASSERT_NO_FATAL_FAILURE(end_and_leave("Your sending: 1 over, "));
}

// An over pasted into the typing pane, forty characters and Enter in one
// write: every character arrives, and the over is read as typed.
TEST_F(KeyedContactOnTerminal, AnOverPastedIntoTheTypingPaneArrivesWhole) {
  ASSERT_NO_FATAL_FAILURE(start("typed"));
  const std::string call = cq_call();
  ASSERT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << t().screen_text();
  const std::string over = call + " de w1aw r tnx fer call ur rst 599 name pete k";
  ASSERT_GE(over.size(), 40u);
  t().type(over + "\r");
  EXPECT_TRUE(t().wait_for_text(upper(over))) << "in the typing pane whole: " << t().screen_text();
  ASSERT_TRUE(t().wait_for_text("understood: " + upper(over))) << t().screen_text();
  ASSERT_NO_FATAL_FAILURE(end_and_leave(""));
}

}  // namespace
}  // namespace beeplo::e2e
