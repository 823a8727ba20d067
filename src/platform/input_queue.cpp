// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/input_queue.h"

#include "platform/bios_keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"

namespace platform {

using term::InputEvent;

bool IsUserAction(const InputEvent& event, std::uint16_t& buttons) {
  if (event.kind == InputEvent::Kind::kKey) return true;
  const bool changed = event.buttons != buttons || event.wheel != 0;
  buttons = event.buttons;
  return changed;
}

bool InputQueue::MayDeliver(const InputEvent& event) {
  const Machine& machine = pc();
  const bool key = event.kind == InputEvent::Kind::kKey;
  if (key && machine.keyboard.buffer.size() >= KeyboardState::kCapacity) return false;
  if (!key && mouse::HidesUnreadChange(event.buttons)) return false;
  // The flag byte must still tell the shift state of what the program has
  // not read yet (keys in the buffer, the buttons' last change), so an event
  // with other flags waits.
  const bool unread = !machine.keyboard.buffer.empty() || machine.mouse.changeUnread;
  return !unread || event.shiftFlags == machine.keyboard.shiftFlags;
}

void InputQueue::Apply(const InputEvent& event) {
  if (event.pasted && !bios::PastesTyped()) return;  // only a text field takes a paste
  pc().keyboard.shiftFlags = event.shiftFlags;
  if (event.kind == InputEvent::Kind::kKey) {
    bios::StuffKey(TypedKey{event.word, event.asText, event.form});
    return;
  }
  mouse::MoveToCell(event.column, event.row);
  mouse::SetButtons(event.buttons);
  if (event.wheel != 0) mouse::TurnWheel(event.wheel);
}

bool InputQueue::DeliverOf(bool keys, bool mice, bool force) {
  bool delivered = false;
  // Each device keeps its order; one held back does not hold the other.
  bool keysHeld = !keys, mouseHeld = !mice;
  for (auto it = events_.begin(); it != events_.end() && !(keysHeld && mouseHeld);) {
    bool& held = it->kind == InputEvent::Kind::kKey ? keysHeld : mouseHeld;
    if (!held && (force || MayDeliver(*it))) {
      Apply(*it);
      it = events_.erase(it);
      delivered = true;
    } else {
      held = true;
      ++it;
    }
    force = false;
  }
  return delivered;
}

bool InputQueue::Deliver(InputDevice device) {
  const bool keys = device == InputDevice::kKeyboard;
  return DeliverOf(keys, !keys, false);
}

bool InputQueue::DeliverToWaiter(bool force) {
  return DeliverOf(true, true, false) || (force && DeliverOf(true, true, true));
}

void InputQueue::DropTypeAhead() {
  std::erase_if(events_,
                [](const InputEvent& event) { return event.kind == InputEvent::Kind::kKey; });
  for (const InputEvent& event : events_)
    Apply(event);
  events_.clear();
}

}  // namespace platform
