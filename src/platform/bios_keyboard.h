// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Interrupt 16h keyboard services and the shift-flag byte at 0040:0017.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::bios {

// 00h: waits for a key and takes it: scan code in the high byte, ASCII low.
std::uint16_t ReadKeyWord();
// 01h: the waiting key, left in the buffer; nothing when the buffer is empty.
std::optional<std::uint16_t> PeekKeyWord();
// The byte at 0040:0017.
std::uint8_t ShiftFlags();

// For hosts: puts a key into the type-ahead buffer (dropped when full).
void StuffKey(std::uint16_t word);

}  // namespace platform::bios
