// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// SOURIS: the mouse driver for the text-mode viewer. Its state variables are
// read directly by other modules.
#pragma once

#include <cstdint>

#include "platform/mouse_driver.h"

namespace SOURIS {

// The driver's units, for the modules that place the pointer and keep it in
// a range: 8 to a cell, 0..639 across and 0..199 down.
using platform::mouse::kCellUnits;
using platform::mouse::kMaxX;
using platform::mouse::kMaxY;
// The reader's text pointer: the software pointer, which inverts the
// background bits of the cell under it.
using platform::mouse::kSoftwarePointer;
inline constexpr std::uint16_t kPointerScreenMask = 0xFFFF;
inline constexpr std::uint16_t kPointerMask = 0x7000;

inline bool MousePresent = false;
inline std::uint16_t MouseButtons = 0;
inline bool LeftButton = false;
inline bool RightButton = false;
inline std::int16_t MouseX = 0;
inline std::int16_t MouseY = 0;
inline std::uint16_t MouseColumn = 0;
inline std::uint16_t MouseRow = 0;
inline bool PointerShown = false;
// Wheel notches the last ReadMouse took from the driver, negative up.
inline std::int16_t WheelMotion = 0;

void ResetMouse();
void ShowPointer();
void HidePointer();
void SetPointerVisible(bool on);
void HidePointerForOutput();
void RestorePointerAfterOutput();
void ReadMouse(bool& left, bool& right, std::int16_t& x, std::int16_t& y);
void SetMousePosition(std::int16_t x, std::int16_t y);
void SetMouseXRange(std::int16_t minimum, std::int16_t maximum);
void SetMouseYRange(std::int16_t minimum, std::int16_t maximum);
void SetTextPointer(std::uint16_t kind, std::uint16_t screenMask, std::uint16_t pointerMask);
// The reader's pointer over the whole screen: the full ranges and its text
// pointer.
void SetReaderPointer();
void UpdateMouseCell();
void WaitMouseRelease();
// Throws away the notches the driver holds, as a keyboard flush does keys.
void DropWheelMotion();

// Module start-up: every variable FALSE or 0.
void Init();

}  // namespace SOURIS
