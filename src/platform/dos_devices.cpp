#include "platform/dos_devices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/dos_names.h"

extern char** environ;

namespace platform::dos {
namespace {

struct NamedDevice {
  std::string_view name;
  Device device;
};

constexpr NamedDevice kDevices[] = {
    {"PRN", {DeviceKind::kPrinter, 0}},  {"LPT1", {DeviceKind::kPrinter, 0}},
    {"LPT2", {DeviceKind::kPrinter, 0}}, {"COM1", {DeviceKind::kSerial, 0}},
    {"COM2", {DeviceKind::kSerial, 1}},  {"COM3", {DeviceKind::kSerial, 2}},
    {"COM4", {DeviceKind::kSerial, 3}},
};

constexpr std::string_view kSpoolers[] = {"lp", "lpr"};
constexpr std::string_view kSerialPrefix = "/dev/ttyS";
constexpr char kDeviceColon = ':';
constexpr pid_t kNoSpooler = 0;

// Open device descriptors, with the spooler each one feeds.
std::map<int, pid_t> openDevices;

// While a spooler is fed, a spooler that quits must show as a failed write,
// not end the reader.
struct sigaction brokenPipeBefore {};
int fedSpoolers = 0;

void FeedingStarts() {
  if (fedSpoolers++ > 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &brokenPipeBefore);
}

void FeedingEnds() {
  if (--fedSpoolers == 0) ::sigaction(SIGPIPE, &brokenPipeBefore, nullptr);
}

bool Executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindOnPath(std::string_view program, std::string_view path) {
  while (!path.empty()) {
    const std::size_t colon = std::min(path.find(':'), path.size());
    const std::string_view directory = path.substr(0, colon);
    path.remove_prefix(std::min(colon + 1, path.size()));
    if (directory.empty()) continue;  // the current directory is never searched
    std::string candidate = std::string(directory) + "/" + std::string(program);
    if (Executable(candidate)) return candidate;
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

// Children get the default broken-pipe action back, whatever the reader's.
bool SpoolerAttributes(posix_spawnattr_t& attributes) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  return ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
         ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) == 0;
}

int Spawn(const std::string& program, int input, pid_t& child) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  std::string name = program;
  std::array<char*, 2> argv = {name.data(), nullptr};
  int failed = EINVAL;
  if (SpoolerActions(actions, input) && SpoolerAttributes(attributes)) {
    failed = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  }
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  return failed;
}

int StartSpooler() {
  const std::optional<std::string> program = FindSpooler();
  if (!program) {
    errno = ENOENT;
    return -1;
  }
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) return -1;
  pid_t child = kNoSpooler;
  const int failed = Spawn(*program, ends[0], child);
  ::close(ends[0]);
  if (failed != 0) {
    ::close(ends[1]);
    errno = failed;
    return -1;
  }
  openDevices[ends[1]] = child;
  FeedingStarts();
  return ends[1];
}

int OpenSerial(int port, int flags) {
  // Without O_NONBLOCK the open would wait for a carrier that may never come.
  const int fd = ::open(SerialPath(port).c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
  return std::string(kSerialPrefix) + std::to_string(port);
}

std::optional<std::string> FindSpooler() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  for (std::string_view spooler : kSpoolers) {
    if (auto found = FindOnPath(spooler, path)) return found;
  }
  return std::nullopt;
}

int OpenDevice(const Device& device, int flags) {
  return device.kind == DeviceKind::kPrinter ? StartSpooler() : OpenSerial(device.port, flags);
}

void ReleaseDevice(int descriptor) {
  const auto found = openDevices.find(descriptor);
  if (found == openDevices.end()) return;
  const pid_t child = found->second;
  openDevices.erase(found);
  if (child == kNoSpooler) return;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  FeedingEnds();
}

bool IsDevice(int descriptor) {
  return openDevices.contains(descriptor);
}

}  // namespace platform::dos
