// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dos_devices.h"
#include "platform/dos_names.h"

namespace platform::dos {
namespace {

constexpr char kSeparator = '/';
// As many links as the host follows in one path.
constexpr int kMostLinks = 40;

std::optional<std::string> RealPath(const std::string& path) {
  // With a null buffer realpath allocates its answer, so the pointer owns it and frees it with
  // free; a path that does not resolve gives none.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// A separator is added only where missing: "/" and "a" give "/a", "/dev" and "a" give "/dev/a".
std::string Joined(const std::string& directory, std::string_view name) {
  return directory + (directory.ends_with(kSeparator) ? "" : "/") + std::string(name);
}

std::optional<std::string> LinkText(const std::string& path) {
  std::vector<char> text(PATH_MAX);
  const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
  // readlink cuts a long text without saying so, so one that fills the buffer is refused. An empty
  // one is too: FollowToFile reads the first character.
  if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return std::nullopt;
  return std::string(text.data(), static_cast<std::size_t>(n));
}

// Follows the path to the file a write reaches: its directory resolved,
// then its last component, link after link. A path whose end is missing
// reaches the file that would be created there.
WriteTarget FollowToFile(std::string path) {
  WriteTarget target;
  // The first pass looks at the path as given, so the last one still accepts a file reached
  // through exactly 40 links.
  for (int links = 0; links <= kMostLinks; ++links) {
    const std::size_t slash = path.rfind(kSeparator);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};  // a directory
    // The slash stays in the directory, so that "/a" is looked up in "/" and not in an empty name.
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::optional<std::string> real = RealPath(directory);
    struct stat place {};
    if (!real || ::stat(real->c_str(), &place) != 0 || !S_ISDIR(place.st_mode)) return {};
    target.directory = *real;
    target.name = name;
    target.path = Joined(*real, name);
    target.directoryDevice = place.st_dev;
    target.directoryInode = place.st_ino;
    struct stat file {};
    if (::lstat(target.path.c_str(), &file) != 0) {
      // Only a missing name can be created; any other failure gives no target. existed stays false
      // and the file's identity zero.
      if (errno != ENOENT) return {};
      target.kind = WriteTarget::Kind::kFile;  // to be created
      return target;
    }
    if (S_ISLNK(file.st_mode)) {
      const std::optional<std::string> text = LinkText(target.path);
      if (!text) return {};
      // A relative link counts from the directory that holds it: "../c/d" read in /a becomes
      // "/a/../c/d", and the next pass resolves its directory to /c.
      path = text->front() == kSeparator ? *text : Joined(*real, *text);
      continue;
    }
    if (S_ISDIR(file.st_mode) || S_ISSOCK(file.st_mode)) return {};
    target.kind = S_ISREG(file.st_mode) ? WriteTarget::Kind::kFile : WriteTarget::Kind::kDevice;
    target.existed = true;
    target.fileDevice = file.st_dev;
    target.fileInode = file.st_ino;
    target.moreNames = S_ISREG(file.st_mode) && file.st_nlink > 1;
    target.mountedHere = IsMountRoot(AT_FDCWD, target.path.c_str(), AT_SYMLINK_NOFOLLOW);
    return target;
  }
  return {};  // a loop of links
}

}  // namespace

bool IsMountRoot(int directory, const char* path, int flags) {
  struct statx status {};
  // The mask tells whether the attribute was reported at all, so false also covers a failed call
  // and a system that cannot say.
  return ::statx(directory, path, flags, STATX_BASIC_STATS, &status) == 0 &&
         (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

WriteTarget FindWriteTarget(std::string_view destination) {
  if (destination.empty()) return {};
  if (const std::optional<Device> device = FindDevice(destination)) {
    if (device->kind == DeviceKind::kSerial) {
      WriteTarget line = FollowToFile(SerialPath(device->port));
      // A missing serial line is not made as a file.
      if (!line.existed) return {};
      // Set whatever FollowToFile found, so a serial name that leads to a regular file is still
      // written as a device.
      line.kind = WriteTarget::Kind::kDevice;
      return line;
    }
    const std::optional<FoundFile> spooler = FindSpooler();
    if (!spooler) return {};
    // The directory and identity fields keep their defaults here: only the program's two paths are
    // filled in.
    WriteTarget printer;
    printer.kind = WriteTarget::Kind::kSpooler;
    printer.path = spooler->real;
    printer.startedAs = spooler->path;
    return printer;
  }
  return FollowToFile(HostName(destination));
}

}  // namespace platform::dos
