// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Waiting for a program the reader started, so that the user always gets the
// reader back: a program that stops is continued; Ctrl-C reaches it as in a
// shell (the terminal signals the reader and the program alike), and three
// within two seconds end it and everything it started (SIGTERM, then SIGKILL
// a second later).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace platform::dos {

inline constexpr int kInterruptsToEnd = 3;
inline constexpr std::uint64_t kInterruptWindowNs = 2'000'000'000;
inline constexpr std::uint64_t kKillGraceNs = 1'000'000'000;

// Made before the child is started, so that no Ctrl-C is missed (nor ends
// the reader where it has no handler of its own); the reader's own handlers
// come back when it goes.
class ChildWatch {
 public:
  ChildWatch();
  ~ChildWatch();
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;
  // Waits until the child has ended and returns its wait status.
  int Wait(pid_t child);

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedChild_ {};
};

// A process and when it started (so that a number used again is told apart).
struct ProcessMark {
  pid_t pid = 0;
  unsigned long long start = 0;
  bool operator==(const ProcessMark&) const = default;
};
// The process and every process it started that still runs, from /proc.
std::vector<ProcessMark> ProcessTree(pid_t root);

}  // namespace platform::dos
