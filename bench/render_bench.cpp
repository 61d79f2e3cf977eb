// The speed of beeplo --render against real time: a practice text of
// random words (its seed printed; --seed N replays it) rendered into each
// format the installed libsndfile writes, three runs each, the wall and
// CPU time of each run and how many times faster than real time the sound
// was made. Not a test: the figures depend on the machine and its load.
//   beeplo_render_bench [--words N] [--wpm N] [--seed N]
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// status holds the child's exit code, or -1 if it did not exit normally; 127 also stands for a
// failed execv.
struct Run {
  double wall_s = 0;
  double cpu_s = 0;
  int status = -1;
};

// Forks, executes BEEPLO_PATH and waits, so the wall time includes starting the process. The first
// argument is only the child's argv[0]; it does not choose the program.
Run run_render(const std::vector<std::string>& arguments) {
  // The pointers borrow from arguments, which must outlive the execv; that call also needs the
  // closing null pointer.
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execv(BEEPLO_PATH, argv.data());
    ::_exit(127);
  }
  Run run;
  int status = 0;
  // wait4 fills this with the usage of the one child it reaps, so the runs do not add up as they
  // would with RUSAGE_CHILDREN.
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Takes the length from the header: 480000 frames at 48000 Hz give 10 s. A file that cannot be
// opened counts as 0.
double sound_seconds(const std::filesystem::path& path) {
  // libsndfile wants the format field zero before opening for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return 0;
  sf_close(file);
  return info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int words = 3000;
  int wpm = 26;
  unsigned long seed = std::random_device{}();
  // Options go in pairs; a last one without its value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--words") == 0) words = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--wpm") == 0) wpm = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoul(argv[i + 1], nullptr, 10);
  }
  std::printf("seed %lu, %d words at %d wpm\n", seed, words, wpm);
  const std::vector<std::string> vocabulary = {"cq",  "de",  "dl1abc", "test", "paris", "the",
                                               "73",  "rst", "599",    "name", "qth",   "wx",
                                               "rig", "ant", "es",     "tu",   "k",     "?"};
  // The standard fixes this generator's output, so taking the remainder gives the same text for
  // the same seed and word count with any standard library.
  std::mt19937_64 random(seed);
  // mkdtemp writes the name over the X's, hence a writable array.
  char folder_name[] = "/tmp/beeplo-render-bench-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(folder_name);
  const auto text = folder / "text.txt";
  {
    // The block's end closes the stream, so the whole text is on disk before the first child reads
    // it.
    std::ofstream out(text);
    for (int i = 0; i < words; ++i) {
      out << vocabulary[random() % vocabulary.size()] << (i % 12 == 11 ? '\n' : ' ');
    }
  }
  std::printf("%-6s %12s %10s %10s %12s %10s\n", "format", "sound (s)", "wall (s)", "cpu (s)",
              "x real time", "bytes");
  for (const char* extension : {"wav", "flac", "ogg", "mp3"}) {
    const auto output = folder / (std::string("out.") + extension);
    std::vector<Run> runs;
    for (int i = 0; i < 3; ++i) {
      runs.push_back(run_render({"beeplo", "--no-config", "--render", text.string(), "--output",
                                 output.string(), "--wpm", std::to_string(wpm)}));
    }
    // Must come before the sort, while front() is still the first run.
    if (runs.front().status != 0) {
      std::printf("%-6s not written (status %d)\n", extension, runs.front().status);
      continue;
    }
    // By wall time, index 0 is then the fastest, 1 the median and 2 the slowest; the CPU time
    // printed is that of the median run.
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.wall_s < b.wall_s; });
    const double seconds = sound_seconds(output);
    const Run& median = runs[1];
    // 600 s of sound made in 1.5 s prints as 400.
    std::printf("%-6s %12.1f %10.3f %10.3f %12.0f %10ju   (wall min %.3f, max %.3f)\n", extension,
                seconds, median.wall_s, median.cpu_s, seconds / median.wall_s,
                static_cast<std::uintmax_t>(std::filesystem::file_size(output)),
                runs.front().wall_s, runs.back().wall_s);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
