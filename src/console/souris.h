// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// SOURIS: the mouse driver for the text-mode viewer. Its state variables are
// read directly by other modules.
#pragma once

#include <cstdint>

namespace SOURIS {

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
void UpdateMouseCell();
void WaitMouseRelease();
// Throws away the notches the driver holds, as a keyboard flush does keys.
void DropWheelMotion();

// Module start-up: every variable FALSE or 0.
void Init();

}  // namespace SOURIS
