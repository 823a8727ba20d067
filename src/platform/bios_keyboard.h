// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Interrupt 16h keyboard services and the shift-flag byte at 0040:0017.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace platform::bios {

// 00h: waits for a key and takes it: scan code in the high byte, ASCII low.
std::uint16_t ReadKeyWord();
// 01h: the waiting key, left in the buffer; nothing when the buffer is empty.
std::optional<std::uint16_t> PeekKeyWord();
// The waiting key with the form it came in, for programs that show it.
std::optional<TypedKey> PeekKey();
// Takes the first key of this word out of the type-ahead buffer, wherever it
// stands; the keys around it stay. False when none waits.
bool TakeKeyWord(std::uint16_t word);
// When the user last gave input, on the host's clock (Host::LastInputNs).
std::uint64_t LastInputNs();
// The byte at 0040:0017.
std::uint8_t ShiftFlags();

// While on, keys are read as the text their bytes type: a letter + 80h is
// that letter, not Alt with it. Returns the setting it replaces.
bool SetTextEntry(bool on);

// While a text field is edited, the characters of a paste are typed into the
// buffer as keys; otherwise a paste is dropped. Not nested: the field that
// turns it on turns it off.
void TypePastes(bool on);
bool PastesTyped();

// For hosts: puts a key into the type-ahead buffer (dropped when full).
void StuffKey(std::uint16_t word);
void StuffKey(const TypedKey& key);

}  // namespace platform::bios
