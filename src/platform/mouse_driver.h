// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Interrupt 33h: the mouse driver's functions, as a real driver behaves in
// 80 x 25 text mode (positions in multiples of 8, a show/hide counter).
#pragma once

#include <cstdint>

namespace platform::mouse {

// Driver units to a text cell, and the last unit across and down the 80 x 25
// screen: the full ranges.
inline constexpr std::int16_t kCellUnits = 8;
inline constexpr std::int16_t kMaxX = 639, kMaxY = 199;
// Text pointer kind 0: the software pointer. A reset leaves it showing the
// cell's character in the inverse of its colours.
inline constexpr std::uint16_t kSoftwarePointer = 0;
inline constexpr std::uint16_t kResetScreenMask = 0x77FF, kResetPointerMask = 0x7700;

struct ResetResult {
  std::uint16_t status;   // AX: FFFFh with a driver, 0 without
  std::uint16_t buttons;  // BX
};

struct Position {
  std::uint16_t buttons;  // BX: bit 0 left, bit 1 right, bit 2 middle
  std::int16_t x;         // CX
  std::int16_t y;         // DX
  std::int16_t wheel;     // notches since the last read, negative up (wheel drivers' BH)
};

// 0: hides the pointer, centres it, restores the full ranges and the default
// text pointer.
ResetResult Reset();
// 1 and 2: the pointer is drawn while the counter is 0.
void ShowPointer();
void HidePointer();
// 3. The buttons held now, and the wheel's notches, which it takes.
Position Read();
// Throws the notches not read yet away (type-ahead being emptied); the
// buttons stay.
void DropWheel();
// 4: clamped to the ranges, rounded down to a text cell.
void SetPosition(std::int16_t x, std::int16_t y);
// 7 and 8: the bounds are swapped when given in the wrong order; the pointer
// is moved inside.
void SetHorizontalRange(std::int16_t minimum, std::int16_t maximum);
void SetVerticalRange(std::int16_t minimum, std::int16_t maximum);
// 0Ah: kind 0 is the software pointer; the cell word under it is shown as
// (word AND screenMask) XOR pointerMask. The hardware kind is kept as a
// software one.
void SetTextPointer(std::uint16_t kind, std::uint16_t screenMask, std::uint16_t pointerMask);

// For hosts: the user moved the pointer onto a text cell (0-based), changed
// the buttons or turned the wheel (which counts only while the pointer shows).
void MoveToCell(int column, int row);
void SetButtons(std::uint16_t buttons);
void TurnWheel(int notches);
// Whether these buttons, set now, would hide a change of the buttons no read
// has seen yet: a host then holds them back, so that every press and every
// release is seen, however fast they came.
bool HidesUnreadChange(std::uint16_t buttons);
// Whether the pointer is drawn now, and where (0-based cell).
bool PointerVisible();
int PointerColumn();
int PointerRow();
// The cell word as the software pointer shows it.
std::uint16_t PointerCellWord(std::uint16_t word);

}  // namespace platform::mouse
