/*
 * Finds, reads and parses a file of long options. Reading checks on the open descriptor that the
 * path is a regular file, gathers its text up to a size limit and hands it to the parser, which
 * makes one entry of arguments per option line. Failures come back as false with a message, while
 * a missing file counts as an empty one.
 */
#include "platform/linux/options_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace beeplo::platform {

namespace {

// More than this is not an options file.
constexpr std::size_t options_file_bytes_max = 64 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is a view into the caller's text, which must outlive it; dropping '\r' lets files
// with CRLF line ends parse.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::filesystem::path> options_file_path(const char* xdg_config_home,
                                                       const char* home) {
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    return std::filesystem::path(xdg_config_home) / "beeplo" / "options";
  }
  if (home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".config" / "beeplo" / "options";
  }
  return std::nullopt;
}

bool options_file_parse(std::string_view text, std::vector<OptionsFileLine>& lines,
                        std::string& error) {
  // A failure further down leaves the options parsed so far in `lines`, so only a true result
  // makes them complete.
  lines.clear();
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (!line.starts_with("--") || line.size() == 2 || line[2] == '-' || line[2] == '=') {
      error = std::to_string(number) + ": \"" + std::string(line) +
              "\" is not a long option: give one a line, as on the command line (--pitch 700)";
      return false;
    }
    // The name up to '=' or a blank; the value, if any, is the rest.
    std::size_t name_end = 2;
    while (name_end < line.size() && line[name_end] != '=' && !is_blank(line[name_end])) {
      ++name_end;
    }
    OptionsFileLine option{number, {std::string(line.substr(0, name_end))}};
    // Checked before the value is looked at, so "--no-config=1" is refused too.
    if (option.arguments.front() == no_config_option) {
      error = std::to_string(number) + ": " + std::string(no_config_option) +
              " belongs on the command line, not in the file it skips";
      return false;
    }
    if (name_end < line.size()) {
      if (line[name_end] == '=') {
        option.arguments.front() = std::string(line);
      } else {
        // "--pitch 700" gives "--pitch" and "700", while "--pitch=700" stays one argument. The
        // line is already trimmed, so a value here is never empty.
        option.arguments.emplace_back(trimmed(line.substr(name_end)));
      }
    }
    lines.push_back(std::move(option));
  }
  return true;
}

bool options_file_read(const std::filesystem::path& path, OptionsFile& file, std::string& error) {
  file = {path, {}};
  // O_NONBLOCK keeps the open of a fifo from waiting for a writer before the file type is checked,
  // and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;  // no options kept
    error = "cannot read " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  struct stat status {};
  // Holds the failure's text, taken from errno before close can change it, so that success and
  // failure share one close.
  std::string problem;
  if (::fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = "it is not a regular file";
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        problem = std::strerror(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      // Checked after each append, so the text exceeds the limit by one buffer at most; exactly
      // 65536 bytes still pass.
      if (text.size() > options_file_bytes_max) {
        problem = "it is larger than 64 KiB, which no options file is";
        break;
      }
    }
  }
  ::close(fd);
  if (!problem.empty()) {
    error = "cannot read " + path.string() + ": " + problem;
    return false;
  }
  std::string line_error;
  if (!options_file_parse(text, file.lines, line_error)) {
    error = path.string() + ":" + line_error;
    return false;
  }
  return true;
}

}  // namespace beeplo::platform
