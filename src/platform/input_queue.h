// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Input that has reached a host but not the machine yet, handed over in
// order and only as fast as the machine can tell it apart: a key whose shift
// bits differ waits until the keys before it are read, and a change of the
// mouse's buttons waits until a read of the mouse has seen the one before.
// Keys and the mouse are two devices: one held back does not hold the other.
// A paste reaches the machine only while a text field takes it.
#pragma once

#include <deque>

#include "platform/machine.h"
#include "platform/term_event.h"

namespace platform {

// Whether an event is the user's doing rather than the pointer moving; the
// buttons are those the last mouse event left, which it updates.
bool IsUserAction(const term::InputEvent& event, std::uint16_t& buttons);

class InputQueue {
 public:
  void Push(const term::InputEvent& event) { events_.push_back(event); }
  // Hands the device's waiting events to the machine as it can take them;
  // true when it delivered any.
  bool Deliver(InputDevice device);
  // For a program that waits for input: the events of both devices as the
  // machine can take them, or else the first one even though it must wait.
  // True when it delivered any.
  bool DeliverToWaiter(bool force);
  // Keys go (the type-ahead is emptied); the mouse's events take effect at
  // once, so that no button is left held and no old click is seen later.
  void DropTypeAhead();
  bool Empty() const { return events_.empty(); }

 private:
  bool DeliverOf(bool keys, bool mice, bool force);
  static bool MayDeliver(const term::InputEvent& event);
  static void Apply(const term::InputEvent& event);

  std::deque<term::InputEvent> events_;
};

}  // namespace platform
