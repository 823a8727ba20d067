// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/machine.h"

// Keeps the pointer, buttons and wheel in the machine's mouse state, which the program's calls and
// the host's calls share. A host feeds in movement, buttons and notches; Read pumps the host,
// returns a snapshot and marks the button change as seen. Moving the pointer or altering its look
// also bumps the video write count, so that a host skipping idle frames draws it again.
static_assert(platform::mouse::kMaxX + 1 == platform::kColumns * platform::mouse::kCellUnits);
static_assert(platform::mouse::kMaxY + 1 == platform::kRows * platform::mouse::kCellUnits);

namespace platform::mouse {
namespace {

// The wheel count is a signed byte in the drivers that report it.
constexpr int kWheelLimit = 127;

MouseState& Mouse() {
  return pc().mouse;
}

std::int16_t ToCell(std::int16_t v) {
  // The double remainder rounds down for negative values too: 13 becomes 8, and -3 becomes -8.
  return static_cast<std::int16_t>(v - (v % kCellUnits + kCellUnits) % kCellUnits);
}

// std::clamp needs each minimum to be no greater than its maximum, which the range setters ensure
// by ordering their bounds.
void Clamp() {
  MouseState& m = Mouse();
  m.x = ToCell(std::clamp(m.x, m.minX, m.maxX));
  m.y = ToCell(std::clamp(m.y, m.minY, m.maxY));
}

void Changed() {
  ++pc().video.writes;
}

}  // namespace

ResetResult Reset() {
  MouseState& m = Mouse();
  if (!m.installed) return {0, 0};
  m.showCounter = -1;
  m.minX = 0;
  m.maxX = kMaxX;
  m.minY = 0;
  m.maxY = kMaxY;
  m.x = 320;
  m.y = 96;  // the centre cell of the text screen
  m.screenMask = kResetScreenMask;
  m.pointerMask = kResetPointerMask;
  m.wheel = 0;
  Changed();
  return {0xFFFF, m.buttonCount};
}

void ShowPointer() {
  MouseState& m = Mouse();
  // The counter stops at 0 but can sink without a floor here: two hides need two shows, while
  // extra shows are not saved up against a later hide.
  if (m.showCounter < 0) ++m.showCounter;
  Changed();
}

void HidePointer() {
  --Mouse().showCounter;
  Changed();
}

Position Read() {
  MouseState& m = Mouse();
  // Pumping comes before the snapshot so that input already waiting is part of it. The flag and
  // the wheel are cleared only afterwards, since the pump may set them.
  host().Pump(InputDevice::kMouse);
  const Position position{m.buttons, m.x, m.y, m.wheel};
  m.changeUnread = false;
  m.wheel = 0;
  return position;
}

void SetPosition(std::int16_t x, std::int16_t y) {
  Mouse().x = x;
  Mouse().y = y;
  Clamp();
  Changed();
}

void SetHorizontalRange(std::int16_t minimum, std::int16_t maximum) {
  Mouse().minX = std::min(minimum, maximum);
  Mouse().maxX = std::max(minimum, maximum);
  Clamp();
}

void SetVerticalRange(std::int16_t minimum, std::int16_t maximum) {
  Mouse().minY = std::min(minimum, maximum);
  Mouse().maxY = std::max(minimum, maximum);
  Clamp();
}

void SetTextPointer(std::uint16_t /*kind*/, std::uint16_t screenMask, std::uint16_t pointerMask) {
  Mouse().screenMask = screenMask;
  Mouse().pointerMask = pointerMask;
  Changed();
}

void MoveToCell(int column, int row) {
  SetPosition(static_cast<std::int16_t>(column * kCellUnits),
              static_cast<std::int16_t>(row * kCellUnits));
}

void SetButtons(std::uint16_t buttons) {
  MouseState& m = Mouse();
  // Without a driver no read comes to see a change.
  if (m.installed && buttons != m.buttons) m.changeUnread = true;
  m.buttons = buttons;
}

void TurnWheel(int notches) {
  MouseState& m = Mouse();
  if (!PointerVisible()) return;  // a pointer the program hides points at nothing to scroll
  // The sum is formed as an int and then limited: 120 notches and 10 more give 127.
  m.wheel = static_cast<std::int16_t>(std::clamp(m.wheel + notches, -kWheelLimit, kWheelLimit));
}

void DropWheel() {
  Mouse().wheel = 0;
}

bool HidesUnreadChange(std::uint16_t buttons) {
  // With a press (1) unread, a release (0) would hide it and gives true; reporting 1 again gives
  // false.
  return Mouse().changeUnread && buttons != Mouse().buttons;
}

bool PointerVisible() {
  return Mouse().installed && Mouse().showCounter == 0;
}
int PointerColumn() {
  return Mouse().x / kCellUnits;
}
int PointerRow() {
  return Mouse().y / kCellUnits;
}

std::uint16_t PointerCellWord(std::uint16_t word) {
  // With the reset masks the character byte survives and the colours invert: 0741h AND 77FFh is
  // 0741h, and XOR 7700h makes it 7041h.
  return static_cast<std::uint16_t>((word & Mouse().screenMask) ^ Mouse().pointerMask);
}

}  // namespace platform::mouse
