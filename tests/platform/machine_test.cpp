// The machine's interrupt lock and keyboard routine, on the simulated machine.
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

// The system's keyboard routine makes the entry of Ctrl with a letter: the
// letter alone, as the program's handler (which drops the Ctrl press) has
// it, or the control character while a screen takes Ctrl. Backspace, Tab,
// Enter and Esc, control characters on keys of their own, stay as they are.
TEST(KeyboardRoutine, CtrlWithALetterTypesTheLetterUnlessCtrlIsTaken) {
  struct Case {
    const char* name;
    std::uint8_t typed;
    std::uint8_t plain;  // what the console reads, Ctrl dropped
    std::uint8_t taken;  // ... and with ctrl_letters on
  };
  const Case cases[] = {
      {"Ctrl-W", 0x17, 'w', 0x17},     {"Ctrl-A", 0x01, 'a', 0x01}, {"Ctrl-Z", 0x1A, 'z', 0x1A},
      {"Backspace", 0x08, 0x08, 0x08}, {"Tab", 0x09, 0x09, 0x09},   {"Enter", 0x0D, 0x0D, 0x0D},
      {"Esc", 0x1B, 0x1B, 0x1B},       {"w", 'w', 'w', 'w'},
  };
  for (const Case& c : cases) {
    for (const bool taken : {false, true}) {
      SimMachine sim;
      sim.ctrl_letters_set(taken);
      sim.type_at(ms(1), c.typed);
      EXPECT_EQ(sim.console_read(), taken ? c.taken : c.plain)
          << c.name << (taken ? " with Ctrl taken" : "");
    }
  }
}

}  // namespace
}  // namespace beeplo::platform

namespace beeplo::platform {
namespace {

// A machine that counts what it is told of the graphics page.
class GraphicsCountingMachine : public SimMachine {
 public:
  int told = 0;

 protected:
  void graphics_changed() override { ++told; }
};

// The page's reader sleeps once the page stays as it was: the first change
// after it took the changes must wake it, and the stores of a sampling
// loop after that must not call out again.
TEST(GraphicsPage, OnlyTheFirstChangeAfterTheReaderTookTheChangesIsTold) {
  GraphicsCountingMachine m;
  ASSERT_TRUE(m.display_mode_set(DisplayMode::graphics_640x200));
  m.graphics_page().changed_take();
  const int before = m.told;
  m.pixel_set(5, 16, graphics_foreground);
  m.pixel_set(6, 16, graphics_foreground);
  m.pixel_set(7, 16, graphics_foreground);
  EXPECT_EQ(m.told, before + 1) << "one for a run of changes";
  m.graphics_page().changed_take();
  m.pixel_set(6, 16, graphics_foreground);
  m.pixel_set(700, 16, graphics_foreground);
  EXPECT_EQ(m.told, before + 1) << "a pixel already lit, or off the page, changes nothing";
  m.pixel_set(6, 16, 0);
  EXPECT_EQ(m.told, before + 2) << "a pixel put out is a change";
  m.graphics_page().changed_take();
  m.display_text(0, 0, graphics_foreground, "Escape");
  EXPECT_EQ(m.told, before + 3) << "text on the page";
  m.graphics_page().changed_take();
  m.graphics_clear();
  EXPECT_EQ(m.told, before + 4) << "the page cleared";
}

}  // namespace
}  // namespace beeplo::platform
