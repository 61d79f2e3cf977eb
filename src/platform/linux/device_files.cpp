/*
 * Finds two names for one file among the device options and the kept files. Each option that names
 * a file goes into one list with its identity. The list is compared first with the kept files,
 * then with itself, and the first match becomes the message.
 */
#include "platform/linux/device_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/posix_files.h"

namespace beeplo::platform {

namespace {

struct Named {
  std::string option;  // "--trace"
  std::string path;
  FileIdentity identity;
};

}  // namespace

std::optional<std::string> device_files_clash(const DeviceOptions& devices,
                                              const std::vector<KeptFile>& kept) {
  std::vector<Named> named;
  const auto add = [&named](const std::string& option, const std::string& path) {
    named.push_back({option, path, file_identity(path)});
  };
  if (!devices.trace_path.empty()) add("--trace", devices.trace_path);
  if (devices.audio.kind == AudioChoice::Kind::wav) add("--audio", devices.audio.path);
  // Whole choices are compared, keys included: one input device with a different key on each port
  // is not shared and is reported as a clash.
  const bool ports_shared = devices.com1 == devices.com2;
  // The mouse and the keyboard are no files.
  const auto has_file = [](const ComDeviceChoice& port) {
    return port.kind != ComDeviceChoice::Kind::mouse &&
           port.kind != ComDeviceChoice::Kind::keyboard;
  };
  if (has_file(devices.com1)) add("--com1", devices.com1.path);
  if (has_file(devices.com2) && !ports_shared) add("--com2", devices.com2.path);
  for (const KeptFile& file : kept) {
    const FileIdentity identity = file_identity(file.path);
    for (const Named& n : named) {
      if (n.identity == identity) {
        return n.option + ": " + n.path + " is " + file.what + ", which it would destroy";
      }
    }
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    // Starting at i + 1 compares each pair once and never an entry with itself; the later option
    // is the one the message blames.
    for (std::size_t j = i + 1; j < named.size(); ++j) {
      if (named[i].identity == named[j].identity) {
        return named[j].option + ": " + named[j].path + " is already the file of " +
               named[i].option;
      }
    }
  }
  return std::nullopt;
}

}  // namespace beeplo::platform
