// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/dos_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/bios_keyboard.h"
#include "platform/dos_names.h"
#include "platform/machine.h"

extern char** environ;

namespace platform::dos {
namespace {

struct NamedDevice {
  std::string_view name;
  Device device;
};

constexpr NamedDevice kDevices[] = {
    {"PRN", {DeviceKind::kPrinter, 0}},  {"LPT", {DeviceKind::kPrinter, 0}},
    {"LPT1", {DeviceKind::kPrinter, 0}}, {"LPT2", {DeviceKind::kPrinter, 0}},
    {"COM1", {DeviceKind::kSerial, 0}},  {"COM2", {DeviceKind::kSerial, 1}},
    {"COM3", {DeviceKind::kSerial, 2}},  {"COM4", {DeviceKind::kSerial, 3}},
};

constexpr std::string_view kSpoolers[] = {"lp", "lpr"};
constexpr char kDeviceColon = ':';
constexpr pid_t kNoSpooler = 0;

// A stalled device is looked at this often while the keyboard is watched.
constexpr std::uint64_t kStallPeriodNs = 20'000'000;

// Open device descriptors, with the spooler each one feeds.
std::map<int, pid_t> openDevices;
// Spoolers a key stopped waiting for, collected once they end.
std::vector<pid_t> leftSpoolers;

bool Reaped(pid_t child, int options) {
  int status = 0;
  pid_t got = 0;
  while ((got = ::waitpid(child, &status, options)) < 0 && errno == EINTR) {
  }
  return got == child || (got < 0 && errno == ECHILD);
}

void CollectLeftSpoolers() {
  std::erase_if(leftSpoolers, [](pid_t child) { return Reaped(child, WNOHANG); });
}

// True once the spooler has ended; false when a key ended the wait first.
bool WaitForSpooler(pid_t child) {
  // A descriptor that becomes readable when the child ends (glibc 2.36's
  // header declares no C++ linkage, so the system call is made directly).
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (ended < 0) return Reaped(child, 0);  // no pidfd: a plain wait
  const bool done = WaitUnlessKey(ended, POLLIN);
  ::close(ended);
  return done && Reaped(child, 0);
}

bool Executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

// The first directory of the list that holds the program, as an absolute
// path (a relative directory, where the path rule tries one, from the
// current directory).
std::optional<FoundFile> FindOnPath(std::string_view program, std::string_view path) {
  while (!path.empty()) {
    const std::size_t colon = std::min(path.find(':'), path.size());
    const std::string_view directory = path.substr(0, colon);
    path.remove_prefix(std::min(colon + 1, path.size()));
    if (!SearchesDirectory(directory)) continue;
    const std::optional<FoundFile> found =
        FindRegularFile(std::string(directory) + "/" + std::string(program));
    if (found && Executable(found->real)) return found;
  }
  return std::nullopt;
}

// The spooler reads the pipe; what it says goes nowhere, since the reader
// owns the terminal.
bool SpoolerActions(posix_spawn_file_actions_t& actions, int input) {
  return ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
         ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) ==
             0 &&
         ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0;
}

int Spawn(const std::string& program, std::string name, int input, pid_t& child) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  std::array<char*, 2> argv = {name.data(), nullptr};
  int failed = EINVAL;
  if (SpoolerActions(actions, input)) {
    failed = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  return failed;
}

int OpenSerialLine(const std::string& path, int flags) {
  // Without O_NONBLOCK the open would wait for a carrier that may never come.
  const int fd = ::open(path.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if ((flags & O_ACCMODE) != O_WRONLY) SetNonBlocking(fd, false);
  openDevices[fd] = kNoSpooler;
  return fd;
}

}  // namespace

std::optional<Device> FindDevice(std::string_view name) {
  if (!name.empty() && name.back() == kDeviceColon) name.remove_suffix(1);
  for (const NamedDevice& d : kDevices) {
    if (SameName(name, d.name)) return d.device;
  }
  return std::nullopt;
}

std::string SerialPath(int port) {
  return pc().dos.serialPorts[static_cast<std::size_t>(port) % pc().dos.serialPorts.size()];
}

std::optional<FoundFile> FindSpooler() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  for (std::string_view spooler : kSpoolers) {
    if (auto found = FindOnPath(spooler, path)) return found;
  }
  return std::nullopt;
}

int StartSpooler(const std::string& program, const std::string& name) {
  CollectLeftSpoolers();
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return -1;
  pid_t child = kNoSpooler;
  const int failed = Spawn(program, name, ends[0], child);
  ::close(ends[0]);
  if (failed != 0) {
    ::close(ends[1]);
    errno = failed;
    return -1;
  }
  SetNonBlocking(ends[1], true);
  openDevices[ends[1]] = child;
  return ends[1];
}

int OpenDevice(const Device& device, int flags) {
  if (device.kind == DeviceKind::kSerial) return OpenSerialLine(SerialPath(device.port), flags);
  const std::optional<FoundFile> program = FindSpooler();
  if (!program) {
    errno = ENOENT;
    return -1;
  }
  return StartSpooler(program->real, program->path);
}

void MarkDevice(int descriptor) {
  openDevices[descriptor] = kNoSpooler;
}

void ReleaseDevice(int descriptor, bool wait) {
  const auto found = openDevices.find(descriptor);
  if (found == openDevices.end()) return;
  const pid_t child = found->second;
  openDevices.erase(found);
  if (child == kNoSpooler) return;
  if (!wait || !WaitForSpooler(child)) leftSpoolers.push_back(child);
  CollectLeftSpoolers();
}

bool WaitUnlessKey(int descriptor, short events) {
  for (;;) {
    if (bios::PeekKeyWord()) return false;
    pollfd watched{descriptor, events, 0};
    if (::poll(&watched, 1, 0) > 0) return true;
    // The wait ends early for input, not for the descriptor: it is looked
    // at again after at most one period.
    host().Wait(host().NowNs() + kStallPeriodNs);
  }
}

void SetNonBlocking(int descriptor, bool on) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

bool IsDevice(int descriptor) {
  return openDevices.contains(descriptor);
}

}  // namespace platform::dos
