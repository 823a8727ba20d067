// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Interrupt 10h video services, port reads and direct video memory, on page 0.
#pragma once

#include <cstdint>
#include <span>

namespace platform::bios {

struct CursorInfo {
  std::uint8_t row;     // DH
  std::uint8_t column;  // DL
  std::uint8_t start;   // CH
  std::uint8_t end;     // CL
};

struct ModeInfo {
  std::uint8_t mode;     // AL
  std::uint8_t columns;  // AH
  std::uint8_t page;     // BH
};

// 00h: sets the mode, blanks the screen (unless bit 7 of mode is set), homes
// the cursor and gives it the mode's default shape.
void SetMode(std::uint8_t mode);
// 01h: CH = start, CL = end; bit 5 of start switches the cursor off.
void SetCursorShape(std::uint8_t start, std::uint8_t end);
// 02h and 03h. Only page 0 exists; other pages are ignored.
void SetCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column);
CursorInfo GetCursorPosition(std::uint8_t page);
// 06h and 07h: lines = 0 blanks the window; fill is BH.
void ScrollUp(std::uint8_t lines, std::uint8_t fill, std::uint8_t top, std::uint8_t left,
              std::uint8_t bottom, std::uint8_t right);
void ScrollDown(std::uint8_t lines, std::uint8_t fill, std::uint8_t top, std::uint8_t left,
                std::uint8_t bottom, std::uint8_t right);
// 08h: AH = attribute, AL = character at the cursor.
std::uint16_t ReadCharacterAndAttribute(std::uint8_t page);
// 09h: writes count copies from the cursor on, across row ends, without
// moving the cursor; the run stops at the end of the page.
void WriteCharacterAndAttribute(std::uint8_t page, std::uint8_t character, std::uint8_t attr,
                                std::uint16_t count);
// 0Fh.
ModeInfo GetMode();

// IN from an I/O port; the CRT status ports toggle their retrace bits.
std::uint8_t ReadPort(std::uint16_t port);

// The 4,000 bytes of text memory at segment B000h or B800h, for direct copies.
std::span<std::uint8_t, 4000> TextMemory(std::uint16_t segment);
// What a direct write through TextMemory wrote: cells (0-based, row by row)
// from firstCell on. The host learns it as the adapter would from the bus.
void MarkWritten(std::size_t firstCell, std::size_t cells);

}  // namespace platform::bios
