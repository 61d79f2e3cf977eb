// CPU cost of the program waiting in its main menu.
//
// Starts beeplo in a pseudo-terminal (80 x 25, xterm-256color) in a
// temporary folder with valid settings, lets the main menu come up, then
// reads the process's CPU time (all threads, user + system) over the
// measuring time while nobody types; ends it with SIGTERM.
//
//   idle_menu_bench [seconds]     (default 10)
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double monotonic_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// utime + stime of a process, in seconds.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses: state is field 3,
  // utime and stime fields 14 and 15.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && (fields >> field); ++n) {
    if (n == 14) utime = std::stoul(field);
    if (n == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads and drops the program's output for a time.
void drain(int master, double seconds) {
  const double end = monotonic_seconds() + seconds;
  char buffer[4096];
  while (monotonic_seconds() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(master, &set);
    timeval timeout{0, 50'000};
    if (select(master + 1, &set, nullptr, nullptr, &timeout) > 0) {
      if (read(master, buffer, sizeof buffer) <= 0) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  char pattern[] = "/tmp/beeplo-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  {
    // The defaults with loop_speed 400: no calibration at start.
    const unsigned char image[39] = {0x90, 1, 11, 0, 1, 0,  17, 0,  225, 0, 5,  0,  5,
                                     0,    1, 0,  1, 0, 1,  0,  5,  0,   1, 0,  15, 0,
                                     0,    0, 0,  1, 0, 40, 28, 40, 28,  0, 41, 3,  1};
    std::ofstream out(dir / "BEEPLO.INI", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image), sizeof image);
  }
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return 1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl(BEEPLO_PATH, BEEPLO_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  drain(master, 2.0);  // start-up and the first drawing
  const double cpu_start = process_cpu_seconds(pid);
  const double wall_start = monotonic_seconds();
  drain(master, seconds);
  const double cpu = process_cpu_seconds(pid) - cpu_start;
  const double wall = monotonic_seconds() - wall_start;
  kill(pid, SIGTERM);
  drain(master, 0.5);
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove_all(dir);
  std::printf("idle main menu: %.3f s CPU in %.1f s = %.2f %% of a core\n", cpu, wall,
              100.0 * cpu / wall);
  return 0;
}
