#include "platform/dos.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/dos_devices.h"
#include "platform/dos_names.h"
#include "platform/machine.h"

extern char** environ;

namespace platform::dos {
namespace {

// DOS gives 20 handles to a program; 0 to 4 are the standard devices.
constexpr std::size_t kHandleCount = 20;
constexpr Handle kFirstFileHandle = 5;

std::array<int, kHandleCount> descriptors = [] {
  std::array<int, kHandleCount> all{};
  all.fill(-1);
  return all;
}();

Error FromErrno(int e) {
  switch (e) {
    case ENOENT:
      return Error::kFileNotFound;
    case ENOTDIR:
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

int Descriptor(Handle handle) {
  return handle < kHandleCount ? descriptors[handle] : -1;
}

Result<Handle> Adopt(int fd) {
  if (fd < 0) return {0, FromErrno(errno)};
  for (Handle h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (descriptors[h] < 0) {
      descriptors[h] = fd;
      return {h, Error::kNone};
    }
  }
  ::close(fd);
  ReleaseDevice(fd);
  return {0, Error::kTooManyOpenFiles};
}

Result<Handle> OpenWith(std::string_view path, int flags) {
  if (const auto device = FindDevice(path)) return Adopt(OpenDevice(*device, flags));
  const std::string name = HostName(path);
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {0, Error::kAccessDenied};
  return Adopt(::open(name.c_str(), flags | O_CLOEXEC, 0666));
}

}  // namespace

std::pair<std::uint8_t, std::uint8_t> Version() {
  return {pc().dos.versionMajor, pc().dos.versionMinor};
}

void SetBreakChecking(bool on) {
  pc().dos.breakChecking = on;
}

void FlushKeyboard() {
  host().Pump();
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

Result<std::uint16_t> Read(Handle handle, std::span<std::uint8_t> buffer) {
  const int fd = Descriptor(handle);
  if (fd < 0) return {0, Error::kInvalidHandle};
  const std::size_t want = std::min<std::size_t>(buffer.size(), 0xFFFF);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), want);
    if (got >= 0) return {static_cast<std::uint16_t>(got), Error::kNone};
    if (errno != EINTR) return {0, Error::kReadFault};
  }
}

Result<std::uint16_t> Write(Handle handle, std::span<const std::uint8_t> bytes) {
  const int fd = Descriptor(handle);
  if (fd < 0) return {0, Error::kInvalidHandle};
  const std::size_t want = std::min<std::size_t>(bytes.size(), 0xFFFF);
  std::size_t done = 0;
  while (done < want) {
    const ssize_t put = ::write(fd, bytes.data() + done, want - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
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
  const int fd = Descriptor(handle);
  if (fd < 0) return {0, Error::kInvalidHandle};
  if (IsDevice(fd)) return {0, Error::kNone};  // a device has no position
  const off_t at = ::lseek(fd, offset, kWhence[static_cast<int>(from) % 3]);
  if (at < 0) return {0, FromErrno(errno)};
  if (at > static_cast<off_t>(UINT32_MAX)) return {0, Error::kAccessDenied};
  return {static_cast<std::uint32_t>(at), Error::kNone};
}

Error Close(Handle handle) {
  const int fd = Descriptor(handle);
  if (fd < 0) return Error::kInvalidHandle;
  descriptors[handle] = -1;
  const Error closed = ::close(fd) == 0 ? Error::kNone : FromErrno(errno);
  ReleaseDevice(fd);
  return closed;
}

void CloseAll() {
  for (Handle h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (descriptors[h] >= 0) Close(h);
  }
}

Result<std::uint16_t> Execute(std::string_view program, const std::vector<std::string>& arguments) {
  const std::string path(program);
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  host().LeaveScreen();
  pid_t child = 0;
  const int failed = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
  int status = 0;
  if (failed == 0) {
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  host().RetakeScreen();
  if (failed != 0) return {0, failed == ENOENT ? Error::kFileNotFound : Error::kBadFormat};
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0x100 | WTERMSIG(status);
  return {static_cast<std::uint16_t>(code), Error::kNone};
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

}  // namespace platform::dos
