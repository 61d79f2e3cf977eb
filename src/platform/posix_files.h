// File access of both machines: real files, with the care a settings file
// needs (it is replaced whole or not at all).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/machine.h"

namespace beeplo::platform {

// Opens an existing file for reading and writing and reads up to into.size()
// bytes. A missing file, a directory, or a file without write permission
// (read-only, also for root) cannot be opened.
std::optional<Machine::FileRead> posix_file_read_existing(const std::string& path,
                                                          std::span<std::uint8_t> into);

// Reads the whole of a regular file, opened for reading only; nothing when
// it is missing, not a regular file (a folder, a device, a pipe), cannot be
// read, or holds more than bytes_max bytes.
std::optional<std::string> posix_file_read(const std::string& path, std::size_t bytes_max);

// The size of the regular file at path, links followed; nothing when it is
// missing or not a regular file.
std::optional<std::uint64_t> posix_file_size(const std::string& path);

// Writes bytes as the file's whole content. A regular or missing file is
// replaced through a temporary file in the same folder (written, flushed to
// disk, renamed over it), so a failure at any point leaves the old file as
// it was; the temporary file always has the one name
// posix_file_temporary_name gives, so a save that was killed leaves at most
// that file, which the next save replaces. The new file keeps the old one's
// mode (and owner, where the process may set it). Written in place instead,
// and flushed to disk: a file with more than one name (hard links), a file
// in a folder where no new file can be made or renamed, and another kind of
// file (a device, a pipe). A read-only file is left alone and fails. A
// symbolic link is followed, so the link stays and its target is written.
// On failure errno tells why (EISDIR for a folder in the file's place).
bool posix_file_replace(const std::string& path, std::span<const std::uint8_t> bytes);

// Reads up to into.size() bytes from the start of a regular file opened
// for reading only; nothing when it is missing, not a regular file or
// cannot be opened. Nothing is changed about the file.
std::optional<Machine::FileRead> posix_file_read_start(const std::string& path,
                                                       std::span<std::uint8_t> into);

// Writes bytes as the file's whole content as posix_file_replace does, but
// with a temporary file of a new name each time (the name with
// ".beeplo-" and eight hex digits after it, made only where no file is), so
// that no file of the operator's is ever taken for it; what cannot be
// written is told apart from what could not be made. Such temporary files of
// the same name that a killed save left are removed first (one that a save
// in progress holds, locked, is not). On failure errno tells
// why.
Machine::FileWrite posix_file_write(const std::string& path, std::span<const std::uint8_t> bytes);

// Where a path leads: the file it names when there is one (device and
// inode, links followed), otherwise the absolute name it would be made
// under (its folder resolved, a dangling symbolic link followed). Two paths
// name one file when their identities are equal.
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
FileIdentity file_identity(const std::string& path);

// Machine::file_update_shared on real files: an advisory lock (flock) on
// the file's folder while it reads, updates and writes (posix_file_write,
// through a temporary file of a name of its own), so that two copies of the
// program saving at once take turns and each sees the other's file.
bool posix_file_update_shared(const std::string& path, std::size_t bytes_max,
                              const Machine::FileUpdate& update);

// The temporary file of replacing `path` (after its links are followed):
// the same name with ".tmp" after it.
std::string posix_file_temporary_name(const std::string& path);

// The system calls through which the functions above read, write and put
// files in place. A test replaces one (PosixFileCallsSwap) to make it fail
// as a full disk or a failing rename would; the program never changes them.
struct PosixFileCalls {
  ssize_t (*read)(int fd, void* into, std::size_t size);
  ssize_t (*write)(int fd, const void* bytes, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
PosixFileCalls& posix_file_calls();

// Puts other calls in place for as long as it lives.
class PosixFileCallsSwap {
 public:
  explicit PosixFileCallsSwap(const PosixFileCalls& calls) : saved_(posix_file_calls()) {
    posix_file_calls() = calls;
  }
  ~PosixFileCallsSwap() { posix_file_calls() = saved_; }
  PosixFileCallsSwap(const PosixFileCallsSwap&) = delete;
  PosixFileCallsSwap& operator=(const PosixFileCallsSwap&) = delete;

 private:
  PosixFileCalls saved_;
};

}  // namespace beeplo::platform
