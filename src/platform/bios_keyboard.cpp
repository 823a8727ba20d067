// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/bios_keyboard.h"

#include <algorithm>
#include <utility>

namespace platform::bios {
namespace {

// Serves keystrokes from the one type-ahead buffer in pc().keyboard, which StuffKey fills at the
// back and ReadKeyWord empties from the front. Reading, peeking and taking pump the host before
// they look at the buffer. Keys are stored whole and become a word only on the way out, so a
// change of text entry also affects keys already waiting.
std::uint16_t WordRead(const TypedKey& key) {
  return pc().keyboard.textEntry ? key.asText.value_or(key.word) : key.word;
}

}  // namespace

std::uint16_t ReadKeyWord() {
  KeyboardState& keyboard = pc().keyboard;
  host().Pump(InputDevice::kKeyboard);
  // Looks again after each wait, because front() below needs a key in the buffer.
  while (keyboard.buffer.empty())
    host().Wait(std::nullopt);
  const std::uint16_t word = WordRead(keyboard.buffer.front());
  keyboard.buffer.pop_front();
  return word;
}

std::optional<std::uint16_t> PeekKeyWord() {
  const std::optional<TypedKey> key = PeekKey();
  if (!key) return std::nullopt;
  return WordRead(*key);
}

std::optional<TypedKey> PeekKey() {
  host().Pump(InputDevice::kKeyboard);
  const KeyboardState& keyboard = pc().keyboard;
  if (keyboard.buffer.empty()) return std::nullopt;
  return keyboard.buffer.front();
}

bool TakeKeyWord(std::uint16_t word) {
  host().Pump(InputDevice::kKeyboard);
  std::deque<TypedKey>& buffer = pc().keyboard.buffer;
  // Matches the word as it would be read now, so text entry decides which key is found.
  const auto found = std::find_if(buffer.begin(), buffer.end(),
                                  [word](const TypedKey& key) { return WordRead(key) == word; });
  if (found == buffer.end()) return false;
  buffer.erase(found);
  return true;
}

std::uint64_t LastInputNs() {
  return host().LastInputNs();
}

std::uint8_t ShiftFlags() {
  return pc().keyboard.shiftFlags;
}

bool SetTextEntry(bool on) {
  return std::exchange(pc().keyboard.textEntry, on);
}

void TypePastes(bool on) {
  pc().keyboard.pasteTyped = on;
}

bool PastesTyped() {
  return pc().keyboard.pasteTyped;
}

void StuffKey(std::uint16_t word) {
  StuffKey(TypedKey{word, std::nullopt, KeyForm::kCharacter});
}

void StuffKey(const TypedKey& key) {
  KeyboardState& keyboard = pc().keyboard;
  // When the buffer is full the older keys stay and the new one is lost.
  if (keyboard.buffer.size() < KeyboardState::kCapacity) keyboard.buffer.push_back(key);
}

}  // namespace platform::bios
