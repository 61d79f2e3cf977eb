#include "platform/linux/command_interpreter.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace beeplo::platform {

namespace {

// Starts the interpreter with the terminal as its standard files and every
// signal at its default; its process id, or -1.
pid_t interpreter_spawn(int terminal_fd) {
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_adddup2(&files, terminal_fd, standard);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::string shell_name(shell);
  char* arguments[] = {shell_name.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, shell, &files, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? child : -1;
}

// Waits for the interpreter; its exit status. While the terminal is the
// interpreter's, Ctrl-C and Ctrl-\ are meant for it; the program, in the
// same process group, ignores them.
int interpreter_wait(pid_t child) {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  struct sigaction interrupt_before {};
  struct sigaction quit_before {};
  sigaction(SIGINT, &ignored, &interrupt_before);
  sigaction(SIGQUIT, &ignored, &quit_before);
  // A request to end (SIGTERM, SIGHUP) is for the program's other threads
  // while this one waits: one blocked in waitpid may have its handler put
  // off until the shell has ended (ThreadSanitizer's runtime does), and
  // then the shell would never be told.
  sigset_t requests;
  sigemptyset(&requests);
  for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&requests, s);
  sigset_t mask_before;
  pthread_sigmask(SIG_BLOCK, &requests, &mask_before);
  int wait_status = 0;
  pid_t r;
  for (;;) {
    r = waitpid(child, &wait_status, WUNTRACED);
    if (r < 0 && errno == EINTR) continue;
    // Stopped (Ctrl-Z in a shell without job control): nothing could
    // continue it, so it goes on at once.
    if (r == child && WIFSTOPPED(wait_status)) {
      kill(child, SIGCONT);
      continue;
    }
    break;
  }
  pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
  sigaction(SIGINT, &interrupt_before, nullptr);
  sigaction(SIGQUIT, &quit_before, nullptr);
  if (r == child && WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (r == child && WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// An interactive shell may have left another process group in the
// foreground; the terminal goes back to this one.
void foreground_take_back(int terminal_fd) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous {};
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetpgrp(terminal_fd, getpgrp());
  sigaction(SIGTTOU, &previous, nullptr);
}

}  // namespace

int CommandInterpreterRunner::run(const std::function<void()>& hand_over,
                                  const std::function<void()>& take_back) {
  running_.store(true);
  hand_over();
  const pid_t child = interpreter_spawn(terminal_fd_);
  child_.store(child);
  // A request that came while it was being started found no process id.
  if (const int passed = signal_passed_.load(); child > 0 && passed != 0) kill(child, passed);
  const int status = child > 0 ? interpreter_wait(child) : -1;
  child_.store(-1);
  foreground_take_back(terminal_fd_);
  take_back();
  // A shutdown requested meanwhile gets its grace from now: the program
  // could not end while the interpreter ran.
  ended_at_.store(now_());
  running_.store(false);
  return status;
}

void CommandInterpreterRunner::signal_pass(int signal_number) const {
  signal_passed_.store(signal_number);
  const pid_t child = child_.load();
  if (child > 0) kill(child, signal_number);
}

}  // namespace beeplo::platform
