// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Waiting for a program the reader started, so that the user always gets the
// reader back: a program that stops is continued; Ctrl-C reaches it as in a
// shell, and three within two seconds end it and everything it started
// (SIGTERM, then SIGKILL a second later), whatever the program made of its
// terminal. When the reader has a terminal, the program runs on one of the
// reader's own (a pseudo-terminal of 80 x 25, in the line mode the user's
// had) whose bytes the reader relays both ways as they come: the reader
// sees every key, the program's own terminal modes and its process groups
// never reach the user's terminal, and what it left unread goes with it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  // With a line mode, the child is to run on a terminal of its own in that
  // mode (when one can be had: Terminal says).
  explicit ChildWatch(const termios* lineMode = nullptr);
  ~ChildWatch();
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;
  // The file the child opens as its terminal (which makes it its
  // controlling terminal, in a session of its own); none without one.
  const std::optional<std::string>& Terminal() const { return terminalName_; }
  // Waits until the child has ended and returns its wait status, relaying
  // its terminal's bytes meanwhile.
  int Wait(pid_t child);

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedChild_ {};
  int master_ = -1;
  int slave_ = -1;
  std::optional<std::string> terminalName_;
};

// The screen a program gets on its terminal, a DOS program's.
inline constexpr unsigned short kChildColumns = 80, kChildRows = 25;
// Ctrl-C as the user's terminal sends it in any keyboard mode a program may
// have asked for: the byte, xterm's modifyOtherKeys form and the kitty form.
int CountInterrupts(std::string_view bytes);

// A process and when it started (so that a number used again is told apart).
struct ProcessMark {
  pid_t pid = 0;
  unsigned long long start = 0;
  bool operator==(const ProcessMark&) const = default;
};
// The process and every process it started that still runs, from /proc.
std::vector<ProcessMark> ProcessTree(pid_t root);

}  // namespace platform::dos
