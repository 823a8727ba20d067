// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/souris.h"

#include "platform/dos.h"
#include "platform/mouse_driver.h"

namespace SOURIS {
namespace {

namespace mouse = platform::mouse;

// ReadMouse compares the whole button word with these values instead of testing bits, so a word of
// 5 equals none of them and both buttons read as up.
enum ButtonMask : std::uint16_t {
  kLeftOnly = 1,
  kRightOnly = 2,
  kBoth = 3,
};

// PointerShown as HidePointerForOutput found it.
bool shownBeforeOutput = false;

}  // namespace

void Init() {
  MousePresent = false;
  MouseButtons = 0;
  LeftButton = false;
  RightButton = false;
  MouseX = 0;
  MouseY = 0;
  MouseColumn = 0;
  MouseRow = 0;
  PointerShown = false;
  WheelMotion = 0;
  shownBeforeOutput = false;
}

void ResetMouse() {
  const mouse::ResetResult result = mouse::Reset();
  // A status of 0 means no mouse. MousePresent then turns the functions that test it into no-ops.
  MousePresent = result.status != 0;
  MouseButtons = MousePresent ? result.buttons : 0;
}

void ShowPointer() {
  mouse::ShowPointer();
  PointerShown = true;
}

// The driver keeps a counter, so it is called only while the pointer shows:
// one ShowPointer then always brings it back.
void HidePointer() {
  if (!PointerShown) return;
  mouse::HidePointer();
  PointerShown = false;
}

void SetPointerVisible(bool on) {
  if (!MousePresent) return;
  if (on) {
    ShowPointer();
  } else {
    HidePointer();
  }
}

// The saved state is a single flag, so these calls do not nest: a second hide before the restore
// would record an already hidden pointer.
void HidePointerForOutput() {
  if (!MousePresent) return;
  // Saved first, because HidePointer clears PointerShown.
  shownBeforeOutput = PointerShown;
  HidePointer();
}

void RestorePointerAfterOutput() {
  if (MousePresent && shownBeforeOutput) ShowPointer();
}

// Only the exact masks count: a middle button held with another one hides it.
void ReadMouse(bool& left, bool& right, std::int16_t& x, std::int16_t& y) {
  const mouse::Position position = mouse::Read();
  left = position.buttons == kLeftOnly || position.buttons == kBoth;
  right = position.buttons == kRightOnly || position.buttons == kBoth;
  x = position.x;
  y = position.y;
  // Replaced, not added up: a caller must use the notches before the next ReadMouse, including
  // those made by WaitMouseRelease.
  WheelMotion = position.wheel;
}

void SetMousePosition(std::int16_t x, std::int16_t y) {
  mouse::SetPosition(x, y);
}

void SetMouseXRange(std::int16_t minimum, std::int16_t maximum) {
  mouse::SetHorizontalRange(minimum, maximum);
}

void SetMouseYRange(std::int16_t minimum, std::int16_t maximum) {
  mouse::SetVerticalRange(minimum, maximum);
}

void SetTextPointer(std::uint16_t kind, std::uint16_t screenMask, std::uint16_t pointerMask) {
  mouse::SetTextPointer(kind, screenMask, pointerMask);
}

void SetReaderPointer() {
  SetMouseXRange(0, kMaxX);
  SetMouseYRange(0, kMaxY);
  SetTextPointer(kSoftwarePointer, kPointerScreenMask, kPointerMask);
}

void UpdateMouseCell() {
  // Cells count from 1. An x of 632 gives 633 / 8 + 1 = 80, and a y of 192 gives 192 / 8 + 1 = 25.
  MouseColumn = static_cast<std::uint16_t>((MouseX + 1) / kCellUnits + 1);
  MouseRow = static_cast<std::uint16_t>(MouseY / kCellUnits + 1);
}

// Polls until both buttons read as up, giving up the time slice between polls. MouseX and MouseY
// are then fresh, but MouseColumn and MouseRow stay as they were until UpdateMouseCell.
void WaitMouseRelease() {
  if (!MousePresent) return;
  for (;;) {
    ReadMouse(LeftButton, RightButton, MouseX, MouseY);
    if (!LeftButton && !RightButton) return;
    platform::dos::ReleaseTimeSlice();
  }
}

void DropWheelMotion() {
  if (!MousePresent) return;
  // The driver's notches and the copy from the last ReadMouse both have to go, or old motion could
  // still be acted on.
  mouse::DropWheel();
  WheelMotion = 0;
}

}  // namespace SOURIS
