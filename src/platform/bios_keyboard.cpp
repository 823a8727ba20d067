// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/bios_keyboard.h"

#include "platform/machine.h"

namespace platform::bios {

std::uint16_t ReadKeyWord() {
  KeyboardState& keyboard = pc().keyboard;
  host().Pump(InputDevice::kKeyboard);
  while (keyboard.buffer.empty())
    host().Wait(std::nullopt);
  const std::uint16_t word = keyboard.buffer.front();
  keyboard.buffer.pop_front();
  return word;
}

std::optional<std::uint16_t> PeekKeyWord() {
  host().Pump(InputDevice::kKeyboard);
  const KeyboardState& keyboard = pc().keyboard;
  if (keyboard.buffer.empty()) return std::nullopt;
  return keyboard.buffer.front();
}

std::uint8_t ShiftFlags() {
  return pc().keyboard.shiftFlags;
}

void StuffKey(std::uint16_t word) {
  KeyboardState& keyboard = pc().keyboard;
  if (keyboard.buffer.size() < KeyboardState::kCapacity) keyboard.buffer.push_back(word);
}

}  // namespace platform::bios
