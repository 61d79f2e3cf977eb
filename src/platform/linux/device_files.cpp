#include "platform/linux/device_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace beeplo::platform {

namespace {

// Where a path leads: the file it names when there is one, otherwise the
// absolute name it would be made under.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;

  bool operator==(const FileIdentity& other) const {
    if (exists && other.exists) return device == other.device && inode == other.inode;
    return !exists && !other.exists && name == other.name;
  }
};

std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return path;
  std::string result(here);
  std::free(here);
  if (result.back() != '/') result += '/';
  return result + path;
}

// The name a missing file would get: its folder resolved (when it exists),
// and a dangling symbolic link followed to what it names.
std::string resolved_name(const std::string& path, int links_left = 8) {
  const std::string full = absolute(path);
  struct stat link {};
  if (links_left > 0 && ::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(full.c_str(), target, sizeof target - 1);
    if (n > 0) {
      target[n] = '\0';
      const std::string folder = full.substr(0, full.rfind('/') + 1);
      return resolved_name(target[0] == '/' ? std::string(target) : folder + target,
                           links_left - 1);
    }
  }
  const std::size_t slash = full.rfind('/');
  const std::string folder = full.substr(0, slash + 1);
  const std::string name = full.substr(slash + 1);
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return full;
  std::string result(resolved);
  if (result.back() != '/') result += '/';
  return result + name;
}

FileIdentity identity_of(const std::string& path) {
  FileIdentity identity;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  } else {
    identity.name = resolved_name(path);
  }
  return identity;
}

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
    named.push_back({option, path, identity_of(path)});
  };
  if (!devices.trace_path.empty()) add("--trace", devices.trace_path);
  if (devices.audio.kind == AudioChoice::Kind::wav) add("--audio", devices.audio.path);
  const bool ports_shared = devices.com1 == devices.com2;
  // The mouse and the keyboard are no files.
  const auto has_file = [](const ComDeviceChoice& port) {
    return port.kind != ComDeviceChoice::Kind::mouse &&
           port.kind != ComDeviceChoice::Kind::keyboard;
  };
  if (has_file(devices.com1)) add("--com1", devices.com1.path);
  if (has_file(devices.com2) && !ports_shared) add("--com2", devices.com2.path);
  for (const KeptFile& file : kept) {
    const FileIdentity identity = identity_of(file.path);
    for (const Named& n : named) {
      if (n.identity == identity) {
        return n.option + ": " + n.path + " is " + file.what + ", which it would destroy";
      }
    }
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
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
