// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/executable_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "authoring/scratch.h"

namespace authoring {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kDataMode = 0644;
// The temporary is ".NAME.XXXXXX": hidden, and named after the file it becomes.
constexpr std::string_view kUnique = ".XXXXXX";
// The leading dot and the suffix count against the file system's limit too: where NAME_MAX is 255,
// 255 - 1 - 7 leaves 247 bytes of the target's name.
constexpr std::size_t kMostName = NAME_MAX - 1 - kUnique.size();

std::string Reason(int error) {
  return std::strerror(error);
}

// Why no file can be made in dir.
std::string CannotCreateIn(const std::string& dir, int error) {
  switch (error) {
    case ENOENT:
      return "there is no directory " + dir;
    case ENOTDIR:
      return dir + " is not a directory";
    case EACCES:
    case EPERM:
      return "no permission to write in " + dir;
    case EROFS:
      return dir + " is on a read-only file system";
    default:
      return "cannot make a file in " + dir + ": " + Reason(error);
  }
}

// Writes every byte; the reason of a failure, or nothing.
std::optional<std::string> WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted before a byte went out: the same stretch is tried again. A short write is no
    // failure either, the next turn goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Reason(errno);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

// Every piece, written as it comes.
std::optional<std::string> WriteAll(int fd, const Pieces& pieces) {
  return pieces([fd](std::span<const std::uint8_t> piece) { return WriteAll(fd, piece); });
}

// The function returned holds a reference, not a copy, so the vector must outlive every call of
// it.
Pieces Whole(const std::vector<std::uint8_t>& bytes) {
  return [&bytes](const PieceWriter& write) { return write(bytes); };
}

// The mask can only be read by setting it, so it is set to 0 and put back at once. 0755 under a
// mask of 027 gives 0750.
mode_t WithoutUmask(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

// A device or a pipe takes the bytes as they come.
WriteResult WriteInto(const std::string& path, const Pieces& pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {"cannot open " + path + ": " + Reason(errno)};
  std::optional<std::string> problem = WriteAll(fd, pieces);
  // A close can report a write that failed late, so it counts as a failure, but an earlier problem
  // is the one kept.
  if (::close(fd) != 0 && !problem) problem = Reason(errno);
  if (problem) return {"cannot write " + path + ": " + *problem};
  return {};
}

// The temporary's template beside path, the file's name cut to fit.
std::string TemporaryTemplate(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.size() > kMostName) name.resize(kMostName);
  return (path.parent_path() / ("." + name)).string() + std::string(kUnique);
}

WriteResult Replace(const std::string& path, const Pieces& pieces, mode_t mode) {
  const fs::path target(path);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  std::string temporary = TemporaryTemplate(target);
  // PATH_MAX counts the terminating null, so a template of exactly that many bytes is already too
  // long.
  if (temporary.size() >= PATH_MAX) return {"the name " + path + " is too long"};
  std::unique_ptr<SignalRemoval> removal;
  int fd = -1;
  {
    // Held from before the temporary exists until its removal is registered: an ending signal
    // between the two would leave the file behind.
    const EndingSignalsBlocked blocked;
    // The X's are overwritten in place, so from here temporary holds the real name, which the
    // removal, the messages, the rename and the unlink all use.
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return {CannotCreateIn(dir, errno)};
    removal = std::make_unique<SignalRemoval>(temporary, SignalRemoval::Kind::kFile);
  }
  std::optional<std::string> problem = WriteAll(fd, pieces);
  // mkostemp makes the file with mode 0600, and fchmod pays no heed to the umask, so the mask is
  // taken off by hand.
  if (!problem && ::fchmod(fd, WithoutUmask(mode)) != 0) problem = Reason(errno);
  // The bytes reach the disk before the name does; otherwise a crash after the rename could leave
  // path with incomplete contents.
  if (!problem && ::fsync(fd) != 0) problem = Reason(errno);
  if (::close(fd) != 0 && !problem) problem = Reason(errno);
  if (problem) problem = "cannot write " + temporary + ": " + *problem;
  // Blocked again until the return, so that no ending signal falls between the rename or unlink
  // and dropping the registration, when the temporary's name is no longer ours.
  const EndingSignalsBlocked blocked;
  if (!problem && ::rename(temporary.c_str(), path.c_str()) != 0)
    problem = "cannot put the new file in place of " + path + ": " + Reason(errno);
  if (problem) ::unlink(temporary.c_str());
  removal.reset();
  if (problem) return {*problem};
  return {};
}

}  // namespace

// An empty file gives an empty vector; nullopt means only that opening or reading failed.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

WriteResult WriteWhole(const std::string& path, const Pieces& pieces, mode_t mode) {
  if (path.empty()) return {"no file name"};
  struct stat info {};
  // A failed stat is not reported here: the name may simply be new, and any other cause shows up
  // when Replace makes its temporary.
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {path + " is a directory"};
    if (!S_ISREG(info.st_mode)) return WriteInto(path, pieces);
  }
  // A name such as "out/" that does not exist yet gets past the checks above, but has no last part
  // to name a file after.
  if (fs::path(path).filename().empty()) return {path + " names a directory, not a file"};
  return Replace(path, pieces, mode);
}

WriteResult WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       mode_t mode) {
  return WriteWhole(path, Whole(bytes), mode);
}

WriteResult WriteExecutable(const std::string& path, const Pieces& pieces) {
  return WriteWhole(path, pieces, kExecutableMode);
}

WriteResult WriteExecutable(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteWhole(path, bytes, kExecutableMode);
}

WriteResult WriteDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteWhole(path, bytes, kDataMode);
}

}  // namespace authoring
