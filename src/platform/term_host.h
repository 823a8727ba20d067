// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The host for users: the machine on the terminal this process runs in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/input_queue.h"
#include "platform/machine.h"
#include "platform/term_keys.h"
#include "platform/term_present.h"

namespace platform::term {

class TerminalHost final : public Host {
 public:
  TerminalHost();
  // Takes the terminal (after the machine is set up).
  void Start();

  std::uint64_t NowNs() override;
  void Pump(InputDevice device) override;
  void DropTypeAhead() override { arrived_.DropTypeAhead(); }
  void Wait(std::optional<std::uint64_t> deadlineNs) override;
  void LeaveScreen() override;
  void RetakeScreen() override;
  void RepaintScreen() override;
  // Gives the terminal back (its last screen kept on request), writes the
  // exit note and ends the process.
  [[noreturn]] void Finish(int code, bool keepScreen);

 private:
  // What a frame depends on besides the cells' words, which bump writes.
  struct Stamp {
    std::uint32_t writes = 0;
    std::uint8_t mode = 0;
    std::uint8_t cursorRow = 0, cursorColumn = 0, cursorStart = 0, cursorEnd = 0;
    bool operator==(const Stamp&) const = default;
  };

  // Asks the terminal what it is, and presents and decodes for it.
  void LearnTerminal();
  // The BIOS cursor where the child left the terminal's.
  void FollowChildCursor();
  // Asks where the cursor is as the screen is taken again, to restore it there.
  void KeepCursor();
  void Present();
  // Reads and decodes what arrived.
  void ReadInput();
  void Queue(const std::vector<InputEvent>& events);
  // Hands arrived events to a program waiting for input (see InputQueue),
  // unless the window is too small to show what they would do.
  bool DeliverToWaiter(bool force);
  void HandleWake();
  void CheckSize();
  void Redraw();
  static Stamp CurrentStamp();

  std::uint64_t startNs_ = 0;
  std::uint64_t lastFrameNs_ = 0;
  std::optional<Stamp> shown_;  // nothing when the terminal needs a frame
  Presenter presenter_;
  InputDecoder decoder_;
  InputQueue arrived_;         // decoded, not yet in the machine
  std::uint16_t buttons_ = 0;  // as the last mouse event left them
  bool tooSmall_ = false;
  bool resizeAsked_ = false;
  bool keepsCursor_ = false;  // the terminal said where its cursor was
};

}  // namespace platform::term
