// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/executable_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace authoring {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kDataMode = 0644;
// The temporary is ".NAME.XXXXXX": hidden, and named after the file it becomes.
constexpr std::string_view kUnique = ".XXXXXX";
constexpr std::size_t kMostName = NAME_MAX - 1 - kUnique.size();

// The signals that end a build from the terminal or the system; the
// temporary being written is removed before they end the process.
constexpr std::array kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// The temporary being written, for the handler: set and cleared with the
// signals blocked.
char pendingPath[PATH_MAX];
volatile std::sig_atomic_t pending = 0;

extern "C" void RemovePendingAndEnd(int signal) {
  if (pending != 0) ::unlink(pendingPath);
  // Raised again with its default action, the signal ends the process as it
  // would have, once this returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals)
    sigaddset(&set, s);
  return set;
}

// The ending signals blocked for the life of the object.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    const sigset_t set = EndingSignals();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

// The handler installed for the life of the object, where a signal is not
// ignored (a build under nohup keeps ignoring SIGHUP).
class RemovalOnSignals {
 public:
  RemovalOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
    }
  }
  ~RemovalOnSignals() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
      ::sigaction(kEndingSignals[i], &old_[i], nullptr);
  }
  RemovalOnSignals(const RemovalOnSignals&) = delete;
  RemovalOnSignals& operator=(const RemovalOnSignals&) = delete;

 private:
  std::array<struct sigaction, kEndingSignals.size()> old_{};
};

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
std::optional<std::string> WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Reason(errno);
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

mode_t WithoutUmask(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

// A device or a pipe takes the bytes as they come.
WriteResult WriteInto(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {"cannot open " + path + ": " + Reason(errno)};
  std::optional<std::string> problem = WriteAll(fd, bytes);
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

WriteResult Replace(const std::string& path, const std::vector<std::uint8_t>& bytes, mode_t mode) {
  const fs::path target(path);
  const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  const std::string pattern = TemporaryTemplate(target);
  if (pattern.size() >= sizeof pendingPath) return {"the name " + path + " is too long"};
  RemovalOnSignals removal;
  int fd = -1;
  {
    const SignalsBlocked blocked;
    std::memcpy(pendingPath, pattern.c_str(), pattern.size() + 1);
    fd = ::mkostemp(pendingPath, O_CLOEXEC);
    if (fd < 0) return {CannotCreateIn(dir, errno)};
    pending = 1;
  }
  std::optional<std::string> problem = WriteAll(fd, bytes);
  if (!problem && ::fchmod(fd, WithoutUmask(mode)) != 0) problem = Reason(errno);
  if (!problem && ::fsync(fd) != 0) problem = Reason(errno);
  if (::close(fd) != 0 && !problem) problem = Reason(errno);
  if (problem) problem = "cannot write " + std::string(pendingPath) + ": " + *problem;
  const SignalsBlocked blocked;
  if (!problem && ::rename(pendingPath, path.c_str()) != 0)
    problem = "cannot put the new file in place of " + path + ": " + Reason(errno);
  if (problem) ::unlink(pendingPath);
  pending = 0;
  if (problem) return {*problem};
  return {};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

WriteResult WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       mode_t mode) {
  if (path.empty()) return {"no file name"};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {path + " is a directory"};
    if (!S_ISREG(info.st_mode)) return WriteInto(path, bytes);
  }
  if (fs::path(path).filename().empty()) return {path + " names a directory, not a file"};
  return Replace(path, bytes, mode);
}

WriteResult WriteExecutable(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteWhole(path, bytes, kExecutableMode);
}

WriteResult WriteDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteWhole(path, bytes, kDataMode);
}

}  // namespace authoring
