// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/dos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_watch.h"
#include "platform/dos_devices.h"
#include "platform/dos_names.h"
#include "platform/machine.h"
#include "platform/term_tty.h"

namespace platform::dos {
namespace {

// DOS gives 20 handles to a program; 0 to 4 are the standard devices.
constexpr std::size_t kHandleCount = 20;
constexpr Handle kFirstFileHandle = 5;

struct OpenFile {
  int descriptor = -1;
  bool givenUp = false;  // a key stopped a write that waited: no more waiting
};

std::array<OpenFile, kHandleCount> files{};

Error FromErrno(int e) {
  switch (e) {
    case ENOENT:
      return Error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return Error::kTooManyOpenFiles;
    case EBADF:
      return Error::kInvalidHandle;
    case ENOMEM:
      return Error::kNotEnoughMemory;
    case ENOSPC:
    case EFBIG:
    case EIO:
      return Error::kWriteFault;
    default:
      return Error::kAccessDenied;
  }
}

OpenFile* Find(Handle handle) {
  if (handle >= kHandleCount || files[handle].descriptor < 0) return nullptr;
  return &files[handle];
}

Result<Handle> Adopt(int fd) {
  if (fd < 0) return {0, FromErrno(errno)};
  for (Handle h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (files[h].descriptor < 0) {
      files[h] = {fd, false};
      return {h, Error::kNone};
    }
  }
  ::close(fd);
  ReleaseDevice(fd, false);
  return {0, Error::kTooManyOpenFiles};
}

// Writes to a pipe or a device may wait for its reader, as long as no key
// says otherwise; everything else blocks as usual.
void ChooseBlocking(int fd, int flags) {
  struct stat info {};
  const bool waitsOnWrites =
      (flags & O_ACCMODE) == O_WRONLY && ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
  if (!waitsOnWrites) SetNonBlocking(fd, false);
}

Result<Handle> OpenWith(std::string_view path, int flags) {
  if (const auto device = FindDevice(path)) return Adopt(OpenDevice(*device, flags));
  const std::string name = HostName(path);
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {0, Error::kAccessDenied};
  // Opened without waiting: a FIFO opened for writing would otherwise wait
  // for a reader that may never come (ENXIO now says there is none).
  const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0) ChooseBlocking(fd, flags);
  return Adopt(fd);
}

bool RootAlone(const struct stat& status) {
  return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A filesystem mounted nosuid or nodev is one the system does not vouch
// for (a stick, a disk image or a FUSE mount a user brings, as desktops
// mount them): the owners written on it are its author's word, not root's.
bool OnVouchedMount(const struct statvfs& mount) {
  return (mount.f_flag & (ST_NOSUID | ST_NODEV)) == 0;
}

bool OnVouchedMount(const std::string& path) {
  struct statvfs mount {};
  return ::statvfs(path.c_str(), &mount) == 0 && OnVouchedMount(mount);
}

// The components of a path, last first (they are taken from the back).
std::vector<std::string> ComponentsLastFirst(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.rfind('/'), path.size());
    const std::size_t start = slash == path.size() ? 0 : slash + 1;
    if (start < path.size()) components.emplace_back(path.substr(start));
    path = path.substr(0, start == 0 ? 0 : start - 1);
  }
  return components;
}

// Walks path from the root as the system resolves it, each component
// looked at before it is followed (lstat): every directory owned by root
// and writable by no one else, every symbolic link root's (its directory
// was looked at before it), and what it leads to walked the same way. The
// file reached, or nothing when some part of the way fails.
std::optional<struct stat> WalkOnlyRootWrites(std::string_view path) {
  constexpr int kMostLinks = 40;  // the system's own limit
  std::string absolute(path);
  if (!path.starts_with('/')) {
    std::array<char, PATH_MAX> here{};
    if (::getcwd(here.data(), here.size()) == nullptr) return std::nullopt;
    absolute = std::string(here.data()) + "/" + absolute;
  }
  struct stat status {};
  if (::lstat("/", &status) != 0 || !RootAlone(status) || !OnVouchedMount("/")) return std::nullopt;
  std::vector<std::string> pending = ComponentsLastFirst(absolute);
  std::string current;  // "" is the root
  int links = 0;
  while (!pending.empty()) {
    const std::string component = std::move(pending.back());
    pending.pop_back();
    if (component == ".") continue;
    if (component == "..") {  // the directory above was walked on the way here
      current.resize(std::min(current.rfind('/'), current.size()));
      continue;
    }
    const std::string next = current + "/" + component;
    if (::lstat(next.c_str(), &status) != 0) return std::nullopt;
    if (S_ISLNK(status.st_mode)) {
      std::array<char, PATH_MAX> target{};
      const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
      if (status.st_uid != 0 || ++links > kMostLinks || n <= 0 ||
          static_cast<std::size_t>(n) >= target.size())
        return std::nullopt;
      const std::string_view text(target.data(), static_cast<std::size_t>(n));
      if (text.starts_with('/')) current.clear();
      // Taken before what came after the link, its first component next.
      for (std::string& part : ComponentsLastFirst(text))
        pending.push_back(std::move(part));
      continue;
    }
    if (!RootAlone(status) || !OnVouchedMount(next)) return std::nullopt;
    current = next;
  }
  return status;
}

// Cuts the file at its position; a device has no length.
Result<std::uint16_t> Truncate(int fd) {
  if (IsDevice(fd)) return {0, Error::kNone};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(fd, at) != 0) return {0, FromErrno(errno)};
  return {0, Error::kNone};
}

void DoNothing(int) {}

// The NAME=value strings of the environment block, which the child gets.
std::vector<std::string> EnvironmentVariables() {
  const std::span<const std::uint8_t> block = pc().dos.environment;
  std::vector<std::string> variables;
  std::size_t at = 0;
  while (at < block.size() && block[at] != 0) {
    std::string v;
    for (; at < block.size() && block[at] != 0; ++at)
      v.push_back(static_cast<char>(block[at]));
    variables.push_back(std::move(v));
    ++at;
  }
  return variables;
}

// Why a program could not be loaded, as DOS function 4Bh says it. The host
// says "no such file" also for a script whose interpreter (its #! line) is
// missing: the file is there, its format is what is wrong.
Error LoadError(int e, const std::string& path) {
  struct stat info {};
  switch (e) {
    case ENOENT:
      return ::stat(path.c_str(), &info) == 0 ? Error::kBadFormat : Error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Error::kPathNotFound;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return Error::kNotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD:
    case ETXTBSY:
      return Error::kBadFormat;
    default:
      return Error::kAccessDenied;
  }
}

// DOS function 4Dh: the termination type in the high byte, the exit code in
// the low one. A child a signal ended counts as ended by Ctrl-C (type 1),
// with the signal for its code.
std::uint16_t TerminationWord(int status) {
  constexpr std::uint16_t kEndedByBreak = 0x100;
  if (WIFSIGNALED(status)) {
    return static_cast<std::uint16_t>(kEndedByBreak | (WTERMSIG(status) & 0xFF));
  }
  return static_cast<std::uint16_t>(WEXITSTATUS(status) & 0xFF);
}

// The child starts with every signal at its default and none blocked,
// whatever the reader does with them.
struct ChildAttributes {
  posix_spawnattr_t spawn{};
  posix_spawn_file_actions_t files{};
  ChildAttributes() {
    ::posix_spawnattr_init(&spawn);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&spawn, &all);
    ::posix_spawnattr_setsigmask(&spawn, &none);
    ::posix_spawnattr_setflags(&spawn, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    ::posix_spawn_file_actions_init(&files);
  }
  // On a terminal of its own: in a session of its own, whose controlling
  // terminal it becomes by opening it, as standard input and output (and
  // standard error when that is the user's terminal).
  void OnTerminal(const std::string& name) {
    ::posix_spawnattr_setflags(&spawn,
                               POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_addopen(&files, STDIN_FILENO, name.c_str(), O_RDWR, 0);
    ::posix_spawn_file_actions_adddup2(&files, STDIN_FILENO, STDOUT_FILENO);
    if (::isatty(STDERR_FILENO) == 1)
      ::posix_spawn_file_actions_adddup2(&files, STDIN_FILENO, STDERR_FILENO);
  }
  ~ChildAttributes() {
    ::posix_spawn_file_actions_destroy(&files);
    ::posix_spawnattr_destroy(&spawn);
  }
  ChildAttributes(const ChildAttributes&) = delete;
  ChildAttributes& operator=(const ChildAttributes&) = delete;
};

// While the child has the terminal in its normal mode, Ctrl-\ is the
// child's: the reader ignores SIGQUIT as it always ignores SIGINT.
struct QuitIgnored {
  struct sigaction saved {};
  QuitIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGQUIT, &ignore, &saved);
  }
  ~QuitIgnored() { ::sigaction(SIGQUIT, &saved, nullptr); }
  QuitIgnored(const QuitIgnored&) = delete;
  QuitIgnored& operator=(const QuitIgnored&) = delete;
};

}  // namespace

std::pair<std::uint8_t, std::uint8_t> Version() {
  return {pc().dos.versionMajor, pc().dos.versionMinor};
}

void SetBreakChecking(bool on) {
  pc().dos.breakChecking = on;
}

void FlushKeyboard() {
  host().Pump(InputDevice::kKeyboard);
  host().DropTypeAhead();
  pc().keyboard.buffer.clear();
}

std::span<const std::uint8_t> EnvironmentBlock() {
  return pc().dos.environment;
}

std::vector<std::uint8_t> BuildEnvironmentBlock(const std::vector<std::string>& variables,
                                                std::string_view programPath) {
  std::vector<std::uint8_t> block;
  for (const std::string& v : variables) {
    block.insert(block.end(), v.begin(), v.end());
    block.push_back(0);
  }
  if (variables.empty()) block.push_back(0);
  block.push_back(0);
  block.push_back(1);  // one string follows
  block.push_back(0);
  block.insert(block.end(), programPath.begin(), programPath.end());
  block.push_back(0);
  return block;
}

const std::vector<std::string>& Arguments() {
  return pc().dos.arguments;
}

Result<Handle> Open(std::string_view path, OpenMode mode) {
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  return OpenWith(path, kFlags[static_cast<int>(mode) % 3]);
}

Result<Handle> Create(std::string_view path) {
  return OpenWith(path, O_RDWR | O_CREAT | O_TRUNC);
}

Result<Handle> OpenRegularFile(std::string_view path) {
  const std::string name(path);
  // Looked at first, so that a device is never opened (opening one may
  // already act: a serial line raises its control lines); what is opened is
  // looked at again.
  struct stat found {};
  if (::stat(name.c_str(), &found) == 0 && !S_ISREG(found.st_mode))
    return {0, Error::kAccessDenied};
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {0, FromErrno(errno)};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {0, Error::kAccessDenied};
  }
  SetNonBlocking(fd, false);
  return Adopt(fd);
}

bool OnlyRootWrites(std::string_view path, Handle handle) {
  const OpenFile* file = Find(handle);
  struct stat open {};
  struct statvfs mount {};
  if (file == nullptr || ::fstat(file->descriptor, &open) != 0 || !S_ISREG(open.st_mode) ||
      !RootAlone(open) || ::fstatvfs(file->descriptor, &mount) != 0 || !OnVouchedMount(mount))
    return false;
  const std::optional<struct stat> named = WalkOnlyRootWrites(path);
  return named && named->st_dev == open.st_dev && named->st_ino == open.st_ino;
}

Result<std::uint16_t> Read(Handle handle, std::span<std::uint8_t> buffer) {
  const OpenFile* file = Find(handle);
  if (file == nullptr) return {0, Error::kInvalidHandle};
  const int fd = file->descriptor;
  const std::size_t want = std::min<std::size_t>(buffer.size(), 0xFFFF);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), want);
    if (got >= 0) return {static_cast<std::uint16_t>(got), Error::kNone};
    if (errno != EINTR) return {0, Error::kReadFault};
  }
}

Result<std::uint16_t> Write(Handle handle, std::span<const std::uint8_t> bytes) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return {0, Error::kInvalidHandle};
  const int fd = file->descriptor;
  if (bytes.empty()) return Truncate(fd);
  const std::size_t want = std::min<std::size_t>(bytes.size(), 0xFFFF);
  std::size_t done = 0;
  while (done < want) {
    const ssize_t put = ::write(fd, bytes.data() + done, want - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      if (!file->givenUp && WaitUnlessKey(fd, POLLOUT)) continue;
      file->givenUp = true;
      return {static_cast<std::uint16_t>(done), Error::kStoppedByKey};
    } else {
      // A short write is how DOS reports a full disk: the count tells.
      if (done == 0 && put < 0 && errno != ENOSPC && errno != EFBIG) {
        return {0, FromErrno(errno)};
      }
      break;
    }
  }
  return {static_cast<std::uint16_t>(done), Error::kNone};
}

Result<std::uint32_t> Seek(Handle handle, std::int32_t offset, SeekFrom from) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const OpenFile* file = Find(handle);
  if (file == nullptr) return {0, Error::kInvalidHandle};
  const int fd = file->descriptor;
  if (IsDevice(fd)) return {0, Error::kNone};  // a device has no position
  const off_t at = ::lseek(fd, offset, kWhence[static_cast<int>(from) % 3]);
  if (at < 0) return {0, FromErrno(errno)};
  if (at > static_cast<off_t>(UINT32_MAX)) return {0, Error::kAccessDenied};
  return {static_cast<std::uint32_t>(at), Error::kNone};
}

Error Close(Handle handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return Error::kInvalidHandle;
  const OpenFile closing = *file;
  *file = {};
  const Error closed = ::close(closing.descriptor) == 0 ? Error::kNone : FromErrno(errno);
  ReleaseDevice(closing.descriptor, !closing.givenUp);
  return closed;
}

void CloseAll() {
  for (Handle h = kFirstFileHandle; h < kHandleCount; ++h) {
    // At exit nothing can be done about a file that fails to close.
    if (files[h].descriptor >= 0) static_cast<void>(Close(h));
  }
}

namespace {

Result<Handle> OpenFoundTarget(const WriteTarget& target, bool& created) {
  created = false;
  if (target.kind == WriteTarget::Kind::kNone) return {0, Error::kPathNotFound};
  if (target.kind == WriteTarget::Kind::kSpooler) {
    return Adopt(StartSpooler(target.path, target.startedAs));
  }
  const int directory = ::open(target.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return {0, FromErrno(errno)};
  struct stat place {};
  const bool sameDirectory = ::fstat(directory, &place) == 0 &&
                             place.st_dev == target.directoryDevice &&
                             place.st_ino == target.directoryInode;
  int fd = -1;
  int failure = EACCES;
  if (sameDirectory) {
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    fd = target.existed ? ::openat(directory, target.name.c_str(), kFlags)
                        : ::openat(directory, target.name.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    failure = errno;
  }
  ::close(directory);
  if (fd < 0) return {0, FromErrno(failure)};
  // What is open is what was found, and shown: the same file, with no
  // more names nor a mount there than it had then.
  struct stat file {};
  const bool asFound =
      ::fstat(fd, &file) == 0 &&
      (!target.existed || (file.st_dev == target.fileDevice && file.st_ino == target.fileInode)) &&
      (target.kind != WriteTarget::Kind::kFile ||
       (S_ISREG(file.st_mode) && (file.st_nlink <= 1 || target.moreNames))) &&
      (target.mountedHere || !IsMountRoot(fd, "", AT_EMPTY_PATH));
  if (!asFound) {
    ::close(fd);
    return {0, Error::kAccessDenied};
  }
  created = !target.existed;
  if (target.kind == WriteTarget::Kind::kDevice) MarkDevice(fd);
  ChooseBlocking(fd, O_WRONLY);
  return Adopt(fd);
}

TargetOpener targetOpener = OpenFoundTarget;

}  // namespace

Result<Handle> OpenWriteTarget(const WriteTarget& target, bool& created) {
  created = false;
  return targetOpener(target, created);
}

void SetTargetOpener(TargetOpener opener) {
  targetOpener = opener != nullptr ? opener : OpenFoundTarget;
}

Error CloseAndDelete(Handle handle, const std::string& path) {
  const OpenFile* file = Find(handle);
  if (file == nullptr) return Error::kInvalidHandle;
  struct stat opened {
  }, named{};
  const bool same = ::fstat(file->descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                    opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  const Error removed = !same ? Error::kAccessDenied
                              : (::unlink(path.c_str()) == 0 ? Error::kNone : FromErrno(errno));
  const Error closed = Close(handle);
  return removed != Error::kNone ? removed : closed;
}

Error Delete(std::string_view path) {
  if (FindDevice(path)) return Error::kAccessDenied;
  return ::unlink(HostName(path).c_str()) == 0 ? Error::kNone : FromErrno(errno);
}

Result<std::uint16_t> Execute(std::string_view program, const std::vector<std::string>& arguments,
                              std::string_view name) {
  const std::string path = HostName(program);
  std::vector<std::string> words{name.empty() ? path : std::string(name)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables = EnvironmentVariables();
  std::vector<char*> envp;
  for (std::string& v : variables)
    envp.push_back(v.data());
  envp.push_back(nullptr);

  ChildAttributes attributes;
  host().LeaveScreen();
  pid_t child = 0;
  int status = 0;
  int failed = 0;
  {
    ChildWatch watch(term::tty::LentLineMode());
    if (watch.Terminal()) {
      attributes.OnTerminal(*watch.Terminal());
    } else {
      term::tty::GiveLineMode();  // no terminal of its own: the user's, in its line mode
    }
    const QuitIgnored quitIgnored;
    failed = ::posix_spawn(&child, path.c_str(), &attributes.files, &attributes.spawn, argv.data(),
                           envp.data());
    if (failed == 0) status = watch.Wait(child);
  }
  host().RetakeScreen();
  if (failed != 0) return {0, LoadError(failed, path)};
  return {TerminationWord(status), Error::kNone};
}

void* AllocateMemory(std::size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void FreeMemory(void* block, std::size_t bytes) {
  if (block != nullptr) ::munmap(block, bytes);
}

void ReleaseTimeSlice() {
  host().Wait(std::nullopt);
}

void Terminate(std::uint8_t code) {
  host().Exit(code, false);
  std::abort();  // hosts never return from Exit
}

void CatchWriteSignals() {
  // A handler rather than SIG_IGN, so that programs started later get the
  // default back.
  struct sigaction action {};
  action.sa_handler = DoNothing;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGPIPE, SIGXFSZ})
    ::sigaction(signal, &action, nullptr);
}

}  // namespace platform::dos
