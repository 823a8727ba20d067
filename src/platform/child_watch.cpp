// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/child_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace platform::dos {
namespace {

constexpr char kInterrupted = 'i';
constexpr char kChildChanged = 'c';
// A program that keeps stopping is continued no more often than this.
constexpr std::uint64_t kContinuePeriodNs = 100'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint64_t kLookAgainNs = 1'000'000'000;
// The fields of /proc/PID/stat after the name: state is the first (3), the
// parent the second (4), the start time the twentieth (22).
constexpr int kParentField = 4, kStartField = 22, kFirstFieldAfterName = 3;
constexpr std::size_t kRelayChunk = 4096;
// Keys the program does not read yet wait up to this much; past it they go,
// as a terminal's own input queue drops what overflows it.
constexpr std::size_t kMostUnread = 64 * 1024;
constexpr std::array<std::string_view, 3> kInterruptForms = {"\x03", "\x1b[27;5;99~", "\x1b[99;5u"};

// Written by the signal handlers while a child runs, read by the wait.
int signalPipe[2] = {-1, -1};

void Note(char what) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &what, 1);
  errno = saved;
}
void OnInterrupt(int) {
  Note(kInterrupted);
}
void OnChildChange(int) {
  Note(kChildChanged);
}

std::uint64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

void Install(int signal, void (*handler)(int), struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, &saved);
}

struct ProcessEntry {
  ProcessMark mark;
  pid_t parent = 0;
};

std::optional<ProcessEntry> ReadEntry(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const std::size_t nameEnd = line.rfind(')');  // the name may hold blanks and brackets
  if (nameEnd == std::string::npos) return std::nullopt;
  ProcessEntry entry;
  entry.mark.pid = pid;
  std::size_t at = nameEnd + 1;
  for (int field = kFirstFieldAfterName; field <= kStartField; ++field) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) return std::nullopt;
    at = std::min(line.find(' ', start), line.size());
    const std::string value = line.substr(start, at - start);
    if (field == kParentField) entry.parent = static_cast<pid_t>(std::stol(value));
    if (field == kStartField) entry.mark.start = std::stoull(value);
  }
  return entry;
}

std::vector<ProcessEntry> AllProcesses() {
  std::vector<ProcessEntry> all;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return all;
  while (const dirent* d = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(d->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    try {
      if (const auto entry = ReadEntry(static_cast<pid_t>(pid))) all.push_back(*entry);
    } catch (const std::exception&) {
      // a process that went while it was read
    }
  }
  ::closedir(proc);
  return all;
}

bool StillRuns(const ProcessMark& mark) {
  try {
    const std::optional<ProcessEntry> now = ReadEntry(mark.pid);
    return now && now->mark.start == mark.start;
  } catch (const std::exception&) {
    return false;
  }
}

void SignalAll(const std::vector<ProcessMark>& marks, int signal) {
  for (const ProcessMark& mark : marks) {
    if (StillRuns(mark)) ::kill(mark.pid, signal);
  }
}

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Continues the program's foreground jobs and the program itself, as a
// shell's fg does.
void ContinueJobs(int master, pid_t child) {
  const pid_t group = ::tcgetpgrp(master);
  if (group > 0) ::kill(-group, SIGCONT);
  ::kill(child, SIGCONT);
}

// One wait: what the signals said, and the ending under way.
class Watch {
 public:
  Watch(pid_t child, int master) : child_(child), master_(master) {}

  // The notes are taken before the child is looked at: one a signal writes
  // after that look wakes the sleep that follows.
  int Run() {
    for (;;) {
      const std::uint64_t now = NowNs();
      TakeNotes(now);
      int status = 0;
      const pid_t got = ::waitpid(child_, &status, WNOHANG | WUNTRACED);
      if (got == child_ && !WIFSTOPPED(status)) {
        RelayOutput();  // what it wrote last
        return status;
      }
      if (got < 0 && errno != EINTR) return 0;  // no such child any more
      if (got == child_) continueAtNs_ = std::max(now, lastContinueNs_ + kContinuePeriodNs);
      Act(now);
      Sleep(now);
    }
  }

 private:
  void TakeNotes(std::uint64_t now) {
    std::array<char, 64> notes{};
    ssize_t n = 0;
    while (signalPipe[0] >= 0 && (n = ::read(signalPipe[0], notes.data(), notes.size())) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (notes[static_cast<std::size_t>(i)] == kInterrupted) interrupts_.push_back(now);
      }
    }
    while (!interrupts_.empty() && now - interrupts_.front() > kInterruptWindowNs)
      interrupts_.pop_front();
  }

  void Act(std::uint64_t now) {
    if (continueAtNs_ && now >= *continueAtNs_) {
      ::kill(child_, SIGCONT);  // a program that stopped would hold the reader for good
      lastContinueNs_ = now;
      continueAtNs_.reset();
    }
    if (!ending_ && interrupts_.size() >= static_cast<std::size_t>(kInterruptsToEnd)) {
      ending_ = ProcessTree(child_);
      SignalAll(*ending_, SIGTERM);
      SignalAll(*ending_, SIGCONT);  // a stopped process takes SIGTERM only once it runs
      killAtNs_ = now + kKillGraceNs;
    }
    if (killAtNs_ && now >= *killAtNs_) {
      std::vector<ProcessMark> rest = ProcessTree(child_);
      for (const ProcessMark& mark : *ending_) {
        if (std::find(rest.begin(), rest.end(), mark) == rest.end()) rest.push_back(mark);
      }
      SignalAll(rest, SIGKILL);
      killAtNs_.reset();
    }
  }

  // Until a signal says something, the program writes, a key comes, what
  // is due is due, or a second has passed: a signal lost all the same (its
  // handler changed by a library) costs a second at most.
  void Sleep(std::uint64_t now) {
    std::uint64_t until = now + kLookAgainNs;
    if (continueAtNs_) until = std::min(until, *continueAtNs_);
    if (killAtNs_) until = std::min(until, *killAtNs_);
    const int timeout = static_cast<int>(
        std::min<std::uint64_t>((until > now ? until - now : 0) / kNsPerMs + 1, INT_MAX));
    std::array<pollfd, 3> fds = {{{signalPipe[0], POLLIN, 0},
                                  {master_, POLLIN, 0},
                                  {inputOpen_ ? STDIN_FILENO : -1, POLLIN, 0}}};
    if (!unread_.empty()) fds[1].events |= POLLOUT;
    if (master_ < 0) fds[1].fd = fds[2].fd = -1;
    if (signalPipe[0] < 0 && master_ < 0) {
      ::poll(nullptr, 0, 10);
      return;
    }
    if (::poll(fds.data(), fds.size(), timeout) <= 0) return;
    if (fds[1].revents & POLLIN) RelayOutput();
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) RelayInput(NowNs());
    if (!unread_.empty()) PassUnread();
  }

  // The program's output, to the user's terminal at once.
  void RelayOutput() {
    if (master_ < 0) return;
    std::array<char, kRelayChunk> buffer{};
    ssize_t n = 0;
    while ((n = ::read(master_, buffer.data(), buffer.size())) > 0)
      WriteAll(STDOUT_FILENO, buffer.data(), static_cast<std::size_t>(n));
  }

  // The user's keys, to the program; the reader counts the Ctrl-C among
  // them whatever the program's modes, and Ctrl-Z, where the program's
  // terminal makes it a signal, stops the reader too once it has given the
  // terminal back.
  void RelayInput(std::uint64_t now) {
    std::array<char, kRelayChunk> buffer{};
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      inputOpen_ = false;  // the user's terminal is gone: the hang-up is seen after
      return;
    }
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    for (int k = CountInterrupts(bytes); k > 0; --k)
      interrupts_.push_back(now);
    termios mode{};
    const bool suspends = ::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ISIG) != 0 &&
                          mode.c_cc[VSUSP] != _POSIX_VDISABLE &&
                          bytes.find(static_cast<char>(mode.c_cc[VSUSP])) != std::string_view::npos;
    unread_.append(bytes.substr(0, kMostUnread - std::min(kMostUnread, unread_.size())));
    PassUnread();
    if (suspends) Suspend();
  }

  // Ctrl-Z: the program's jobs stop (by SIGSTOP: in a session of their own
  // they are an orphaned group, which the terminal's SIGTSTP never stops),
  // then the reader, once it has given the terminal back; fg continues both.
  void Suspend() {
    const pid_t group = ::tcgetpgrp(master_);
    if (group > 0) ::kill(-group, SIGSTOP);
    ::raise(SIGTSTP);  // back here once fg continues the reader
    ContinueJobs(master_, child_);
  }

  void PassUnread() {
    const ssize_t n = ::write(master_, unread_.data(), unread_.size());
    if (n > 0) unread_.erase(0, static_cast<std::size_t>(n));
  }

  pid_t child_;
  int master_;  // the program's terminal, or -1 when it has the user's
  bool inputOpen_ = true;
  std::string unread_;  // keys the program has not taken yet
  std::deque<std::uint64_t> interrupts_;
  std::optional<std::uint64_t> continueAtNs_;
  std::uint64_t lastContinueNs_ = 0;
  std::optional<std::vector<ProcessMark>> ending_;
  std::optional<std::uint64_t> killAtNs_;
};

}  // namespace

std::vector<ProcessMark> ProcessTree(pid_t root) {
  const std::vector<ProcessEntry> all = AllProcesses();
  std::multimap<pid_t, const ProcessEntry*> children;
  const ProcessEntry* rootEntry = nullptr;
  for (const ProcessEntry& entry : all) {
    children.emplace(entry.parent, &entry);
    if (entry.mark.pid == root) rootEntry = &entry;
  }
  std::vector<ProcessMark> tree;
  if (rootEntry == nullptr) return tree;
  std::deque<const ProcessEntry*> next = {rootEntry};
  while (!next.empty()) {
    const ProcessEntry* entry = next.front();
    next.pop_front();
    tree.push_back(entry->mark);
    const auto [first, last] = children.equal_range(entry->mark.pid);
    for (auto it = first; it != last; ++it)
      next.push_back(it->second);
  }
  return tree;
}

int CountInterrupts(std::string_view bytes) {
  int count = 0;
  for (std::string_view form : kInterruptForms) {
    for (std::size_t at = bytes.find(form); at != std::string_view::npos;
         at = bytes.find(form, at + form.size()))
      ++count;
  }
  return count;
}

ChildWatch::ChildWatch(const termios* lineMode) {
  if (::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) signalPipe[0] = signalPipe[1] = -1;
  Install(SIGINT, OnInterrupt, savedInterrupt_);
  Install(SIGCHLD, OnChildChange, savedChild_);
  if (lineMode == nullptr) return;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::array<char, 128> name{};
  if (master < 0) return;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name.data(), name.size()) != 0) {
    ::close(master);
    return;
  }
  // Its line mode and size set before the program opens it.
  const int terminal = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const winsize size{kChildRows, kChildColumns, 0, 0};
  if (terminal < 0 || ::tcsetattr(terminal, TCSANOW, lineMode) != 0 ||
      ::ioctl(terminal, TIOCSWINSZ, &size) != 0) {
    if (terminal >= 0) ::close(terminal);
    ::close(master);
    return;
  }
  slave_ = terminal;  // held, so that the terminal never hangs up while the program runs
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  master_ = master;
  terminalName_ = name.data();
}

ChildWatch::~ChildWatch() {
  ::sigaction(SIGINT, &savedInterrupt_, nullptr);
  ::sigaction(SIGCHLD, &savedChild_, nullptr);
  for (int& end : signalPipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);  // what the program left unread goes with it
}

int ChildWatch::Wait(pid_t child) {
  return Watch(child, master_).Run();
}

}  // namespace platform::dos
