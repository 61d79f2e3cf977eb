/*
 * Checks that device_files_clash refuses device options that would use a kept file, or a file that
 * another option already uses. One table pairs sets of options with a part of the message
 * expected. The set-up gives the same settings file several names, by symbolic link, hard link and
 * a path through another folder, so comparing the path strings alone would not pass. The trainers'
 * file is listed as kept but never made, which covers files that do not exist yet.
 */
#include "platform/linux/device_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_test.h"

namespace beeplo::platform {
namespace {

using beeplo::testing::file_write;
using beeplo::testing::TempDir;
using Kind = ComDeviceChoice::Kind;

TEST(DeviceFiles, NoOptionMayNameAKeptFileOrTheFileOfAnother) {
  TempDir dir;
  const std::string d = dir.str() + "/";
  file_write(dir.path() / "BEEPLO.INI", std::vector<std::uint8_t>(39, 1));
  std::filesystem::create_directory(dir.path() / "sub");
  std::filesystem::create_symlink(dir.path() / "BEEPLO.INI", dir.path() / "link");
  std::filesystem::create_hard_link(dir.path() / "BEEPLO.INI", dir.path() / "second-name");
  // The target is never created, so this link can be matched only by where it points, not by the
  // identity of an existing file.
  std::filesystem::create_symlink(dir.path() / "TRAINERS.INI", dir.path() / "dangling");
  const std::vector<KeptFile> kept = {{d + "BEEPLO.INI", "the settings file"},
                                      {d + "TRAINERS.INI", "the trainers' file"}};

  const auto trace = [](const std::string& path) {
    DeviceOptions options;
    options.trace_path = path;
    return options;
  };
  const auto wav = [](const std::string& path) {
    DeviceOptions options;
    options.audio = {AudioChoice::Kind::wav, path};
    return options;
  };
  const auto fifo = [](const std::string& path) {
    DeviceOptions options;
    options.com1 = {Kind::fifo, path};
    return options;
  };
  struct Case {
    const char* what;
    DeviceOptions options;
    const char* message;  // a part of it; nullptr: no clash
  };
  DeviceOptions trace_and_wav = trace(d + "out");
  // The two spellings name one file only once the path is resolved, and that file does not exist.
  // The message expected names --audio, not --trace.
  trace_and_wav.audio = {AudioChoice::Kind::wav, d + "sub/../out"};
  DeviceOptions trace_and_fifo = trace(d + "key");
  trace_and_fifo.com2 = {Kind::fifo, d + "key"};
  DeviceOptions one_fifo_for_both = fifo(d + "key");
  // One pipe shared by both ports is let through, while a trace written to a port's pipe is a
  // clash.
  one_fifo_for_both.com2 = one_fifo_for_both.com1;
  DeviceOptions all_apart = trace(d + "trace");
  all_apart.audio = {AudioChoice::Kind::wav, d + "side.wav"};
  all_apart.com1 = {Kind::fifo, d + "key1"};
  all_apart.com2 = {Kind::fifo, d + "key2"};
  DeviceOptions two_keyboard_keys;
  // Keyboard choices have an empty path; two equal empty paths must not count as one file.
  two_keyboard_keys.com1 = {Kind::keyboard, "", 57442};
  two_keyboard_keys.com2 = {Kind::keyboard, "", 57448};
  DeviceOptions input_on_settings;
  input_on_settings.com2 = {Kind::input, d + "BEEPLO.INI", 29};
  const Case cases[] = {
      {"the settings file itself", trace(d + "BEEPLO.INI"), "--trace: "},
      {"as a WAV file", wav(d + "BEEPLO.INI"), "is the settings file"},
      {"as a named pipe", fifo(d + "BEEPLO.INI"), "--com1: "},
      {"through a symbolic link", trace(d + "link"), "is the settings file"},
      {"by another name of the file", wav(d + "second-name"), "is the settings file"},
      {"by a path through another folder", trace(d + "sub/../BEEPLO.INI"), "settings file"},
      {"a kept file not made yet", trace(d + "TRAINERS.INI"), "is the trainers' file"},
      {"through a link to a kept file not made yet", wav(d + "dangling"), "the trainers' file"},
      {"two outputs on one file not made yet", trace_and_wav, "--audio: " /* the second */},
      {"an output on a key line device", trace_and_fifo, "is already the file of --trace"},
      {"both ports on one pipe", one_fifo_for_both, nullptr},
      {"every file apart", all_apart, nullptr},
      {"the keyboard is no file, with two keys", two_keyboard_keys, nullptr},
      {"an input device", input_on_settings, "--com2: "},
      {"nothing named", DeviceOptions{}, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> clash = device_files_clash(c.options, kept);
    if (c.message == nullptr) {
      // The text after the macro is evaluated only when the check fails, and then clash holds a
      // value, so it may be dereferenced.
      EXPECT_FALSE(clash) << c.what << ": " << *clash;
    } else {
      // This must end the test on failure, since the next line dereferences clash.
      ASSERT_TRUE(clash) << c.what;
      EXPECT_NE(clash->find(c.message), std::string::npos) << c.what << ": " << *clash;
    }
  }
}

}  // namespace
}  // namespace beeplo::platform
