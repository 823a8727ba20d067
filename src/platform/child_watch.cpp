// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/child_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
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

// One wait: what the signals said, and the ending under way.
class Watch {
 public:
  explicit Watch(pid_t child) : child_(child) {}

  // The notes are taken before the child is looked at: one a signal writes
  // after that look wakes the sleep that follows.
  int Run() {
    for (;;) {
      const std::uint64_t now = NowNs();
      TakeNotes(now);
      int status = 0;
      const pid_t got = ::waitpid(child_, &status, WNOHANG | WUNTRACED);
      if (got == child_ && !WIFSTOPPED(status)) return status;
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

  // Until a signal says something, what is due is due, or a second has
  // passed: a signal lost all the same (its handler changed by a library)
  // costs a second at most.
  void Sleep(std::uint64_t now) {
    std::uint64_t until = now + kLookAgainNs;
    if (continueAtNs_) until = std::min(until, *continueAtNs_);
    if (killAtNs_) until = std::min(until, *killAtNs_);
    const int timeout = static_cast<int>(
        std::min<std::uint64_t>((until > now ? until - now : 0) / kNsPerMs + 1, INT_MAX));
    pollfd noted{signalPipe[0], POLLIN, 0};
    ::poll(&noted, signalPipe[0] >= 0 ? 1 : 0, signalPipe[0] >= 0 ? timeout : 10);
  }

  pid_t child_;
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

ChildWatch::ChildWatch() {
  if (::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) signalPipe[0] = signalPipe[1] = -1;
  Install(SIGINT, OnInterrupt, savedInterrupt_);
  Install(SIGCHLD, OnChildChange, savedChild_);
}

ChildWatch::~ChildWatch() {
  ::sigaction(SIGINT, &savedInterrupt_, nullptr);
  ::sigaction(SIGCHLD, &savedChild_, nullptr);
  for (int& end : signalPipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

int ChildWatch::Wait(pid_t child) {
  return Watch(child).Run();
}

}  // namespace platform::dos
