// The options kept in a file: $XDG_CONFIG_HOME/beeplo/options, else
// ~/.config/beeplo/options. It holds long options one per line, as on the
// command line ("--pitch 700" or "--pitch=700"; the value is the rest of
// the line, so it may hold spaces), blank lines and comment lines that
// start with '#'. They come before the command line's, which override them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace beeplo::platform {

// The option that skips the file.
inline constexpr std::string_view no_config_option = "--no-config";

// One option of the file: its arguments as they would be on the command
// line (the name, and its value apart when one was given) and its line.
struct OptionsFileLine {
  int number = 0;
  std::vector<std::string> arguments;
  bool operator==(const OptionsFileLine&) const = default;
};

struct OptionsFile {
  std::filesystem::path path;
  std::vector<OptionsFileLine> lines;
};

// Where the file is for these values of XDG_CONFIG_HOME and HOME (either
// may be null or empty; a relative XDG_CONFIG_HOME is ignored, as the XDG
// rules say); nothing when neither names a folder.
std::optional<std::filesystem::path> options_file_path(const char* xdg_config_home,
                                                       const char* home);

// The options of a file's text; false, with a message that begins with
// the line's number ("3: ..."), for a line that is not a long option.
bool options_file_parse(std::string_view text, std::vector<OptionsFileLine>& lines,
                        std::string& error);

// Reads the file at `path`: no lines when there is none; false, with a
// message that names the file (and the line), when it cannot be read or a
// line is not an option.
bool options_file_read(const std::filesystem::path& path, OptionsFile& file, std::string& error);

}  // namespace beeplo::platform
