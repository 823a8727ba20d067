// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "platform/term_mouse.h"

#include <algorithm>
#include <array>

#include "platform/machine.h"

namespace platform::term {
namespace {

// Bits of the report's first number.
enum ReportBits : int {
  kButtonMask = 0x03,
  kShiftBit = 0x04,
  kAltBit = 0x08,
  kCtrlBit = 0x10,
  kMotionBit = 0x20,
  kWheelBit = 0x40,
  kExtraButtonBit = 0x80,
};

// The driver's bit for the report's button number (left, middle, right, none).
constexpr std::array<std::uint16_t, 4> kDriverButton = {0x01, 0x04, 0x02, 0x00};

constexpr int kLargestParameter = 100000;

// Notches of the wheel's two reports: 64 (up, away from the user) and 65.
constexpr std::array<int, 2> kWheelNotches = {-1, 1};

std::uint8_t ShiftFlagsOf(int report) {
  std::uint8_t flags = 0;
  // A stock xterm keeps Shift+click for selecting text, so Alt stands in.
  if (report & (kShiftBit | kAltBit)) flags |= kLeftShift;
  if (report & kAltBit) flags |= kAltHeld;
  if (report & kCtrlBit) flags |= kCtrlHeld;
  return flags;
}

}  // namespace

std::vector<int> ParseParameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), kLargestParameter);
    }
  }
  return numbers;
}

std::optional<InputEvent> MouseDecoder::Decode(std::string_view params, bool release) {
  const std::vector<int> numbers = ParseParameters(params);
  if (numbers.size() != 3) return std::nullopt;
  const int report = numbers[0];
  if (report & kExtraButtonBit) return std::nullopt;
  const int column = numbers[1] - 1, row = numbers[2] - 1;
  const bool onScreen = column >= 0 && column < kColumns && row >= 0 && row < kRows;
  if (!onScreen && !release) return std::nullopt;
  InputEvent event;
  event.kind = InputEvent::Kind::kMouse;
  event.shiftFlags = ShiftFlagsOf(report);
  if (report & kWheelBit) {
    const std::size_t direction = static_cast<std::size_t>(report & kButtonMask);
    // Sideways, or the release some terminals send after a notch.
    if (direction >= kWheelNotches.size() || release) return std::nullopt;
    event.wheel = kWheelNotches[direction];
  } else {
    const std::uint16_t button = kDriverButton[static_cast<std::size_t>(report & kButtonMask)];
    if (release) {
      buttons_ = static_cast<std::uint16_t>(buttons_ & ~button);
    } else if ((report & kMotionBit) && button == 0) {
      buttons_ = 0;  // moving with nothing held: a release we missed is over too
    } else if (report & kMotionBit) {
      // A drag carries what was pressed; one pressed beside the screen is
      // no press when it comes onto it.
    } else {
      buttons_ = static_cast<std::uint16_t>(buttons_ | button);
    }
  }
  if (onScreen) {
    column_ = column;
    row_ = row;
  }
  event.column = column_;
  event.row = row_;
  event.buttons = buttons_;
  return event;
}

}  // namespace platform::term
