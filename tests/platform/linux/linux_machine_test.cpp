// The Linux machine's start-up, in a child process of its own: it never
// touches the terminal the tests run in.
#include "platform/linux/linux_machine.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace beeplo::platform {
namespace {

int open_descriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (readdir(folder) != nullptr) ++count;
  closedir(folder);
  return count;
}

// A start that fails once the terminal is open (here: a terminal type that
// does not exist) closes every descriptor it opened on the way.
TEST(LinuxMachineStart, AFailedStartClosesWhatItOpened) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session without a controlling terminal, a pseudo-terminal as
    // standard input: the machine takes that one.
    setsid();
    int controller = -1;
    int terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) _exit(10);
    dup2(terminal, STDIN_FILENO);
    close(terminal);
    setenv("TERM", "no-such-terminal-type", 1);
    DeviceOptions devices;
    devices.audio.kind = AudioChoice::Kind::none;
    const int before = open_descriptors();
    try {
      LinuxMachine machine(devices);
      _exit(11);
    } catch (const DeviceError&) {
      _exit(12);
    } catch (const std::runtime_error&) {
    }
    _exit(open_descriptors() == before ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "11: started, 12: a device refused, 13: descriptors left open";
}

// Once the machine has ended, the program has saved its settings and the
// process is about to end: a request to end then changes nothing.
TEST(LinuxMachineStop, RequestsToEndAfterTheMachineEndedAreIgnoredUntilTheProcessEnds) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    int controller = -1;
    int terminal = -1;
    if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) _exit(10);
    dup2(terminal, STDIN_FILENO);
    close(terminal);
    setenv("TERM", "xterm", 1);
    DeviceOptions devices;
    devices.audio.kind = AudioChoice::Kind::none;
    try {
      LinuxMachine machine(devices);
    } catch (const std::exception&) {
      _exit(11);
    }
    raise(SIGTERM);
    raise(SIGHUP);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no terminal, 11: no machine";
}

}  // namespace
}  // namespace beeplo::platform
