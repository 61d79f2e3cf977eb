// The machine's interrupt lock, on the simulated machine.
#include "platform/machine.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/pc_keys.h"
#include "support/program_test.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::ms;

TEST(InterruptLock, NestsOnOneThreadAndIsReleasedAtTheOutermostEnable) {
  SimMachine sim;
  std::atomic<bool> other_had_it{false};
  std::thread other;
  {
    const InterruptsDisabled outer;
    {
      const InterruptsDisabled inner;  // before nesting, this hung for ever
      EXPECT_TRUE(sim.interrupts_disabled());
    }
    EXPECT_TRUE(sim.interrupts_disabled()) << "the inner enable keeps the lock";
    other = std::thread([&] {
      EXPECT_FALSE(sim.interrupts_disabled()) << "the lock is held per thread";
      const InterruptsDisabled disabled(sim);
      other_had_it = true;
    });
    EXPECT_FALSE(other_had_it) << "another thread waits for the outermost enable";
  }
  other.join();
  EXPECT_TRUE(other_had_it);
  EXPECT_FALSE(sim.interrupts_disabled());
  EXPECT_THROW(sim.interrupts_enable(), InterruptLockError) << "an enable without a disable";
}

// Whatever would wait for an interrupt, a key or the machine's threads
// fails at once, with a message that names it, while interrupts are off,
// however they came to be off.
TEST(InterruptLock, AWaitWithInterruptsDisabledFailsWithAMessage) {
  struct Case {
    const char* name;
    std::function<void(SimMachine&)> wait;
  };
  const Case cases[] = {
      {"wait_until", [](SimMachine& m) { m.wait_until(m.now() + ms(1)); }},
      {"idle_wait", [](SimMachine& m) { m.idle_wait(); }},
      {"console_read", [](SimMachine& m) { m.console_read(); }},
      {"console_read_line",
       [](SimMachine& m) {
         LineInputBlock block;
         block.maximum = 5;
         m.console_read_line(block);
       }},
      {"display_mode_set", [](SimMachine& m) { m.display_mode_set(DisplayMode::text_80x25); }},
      {"command_interpreter_run", [](SimMachine& m) { m.command_interpreter_run(); }},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    sim.type_text_at(0, "a\r", ms(1));  // keys are there: the fault shows all the same
    std::string message;
    try {
      const InterruptsDisabled outer;
      const InterruptsDisabled inner;
      c.wait(sim);
    } catch (const InterruptLockError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.name), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find("interrupts disabled"), std::string::npos) << message;
    EXPECT_FALSE(sim.interrupts_disabled()) << c.name << ": the lock is given back";
    EXPECT_NO_THROW(c.wait(sim)) << c.name << " with interrupts enabled";
  }
}

// An interrupt routine runs with interrupts disabled: one that waits (the
// edit pane's key routine must not) fails out of the wait that delivered it.
void waiting_keyboard_handler() { machine().idle_wait(); }

TEST(InterruptLock, AHandlerThatWaitsFailsOutOfTheWaitThatDeliveredIt) {
  SimMachine sim;
  {
    const InterruptsDisabled disabled;
    sim.vector_set(Vector::keyboard, waiting_keyboard_handler);
  }
  sim.type_at(ms(5), 'a');
  EXPECT_THROW(sim.wait_until(ms(10)), InterruptLockError);
  EXPECT_FALSE(sim.interrupts_disabled());
}

}  // namespace
}  // namespace beeplo::platform
