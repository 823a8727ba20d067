// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What the terminal's input bytes mean for the machine: a BIOS key word, or
// the mouse on a cell with its buttons, each with the shift bits it carried;
// a pasted character is told from a typed one.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace platform::term {

struct InputEvent {
  enum class Kind : std::uint8_t { kKey, kMouse };
  Kind kind = Kind::kKey;
  std::uint16_t word = 0;               // keys: scan code << 8 | ASCII
  std::uint8_t shiftFlags = 0;          // bits of the byte at 0040:0017
  KeyForm form = KeyForm::kCharacter;   // keys: what the terminal sent
  std::optional<std::uint16_t> asText;  // keys: the word in a text field, where it differs
  int column = 0;                       // mouse: 0-based cell
  int row = 0;
  std::uint16_t buttons = 0;  // mouse: bit 0 left, bit 1 right, bit 2 middle
  int wheel = 0;              // mouse: notches turned, negative up; the buttons stay
  bool pasted = false;        // keys: a character of a paste, not a key the user pressed

  bool operator==(const InputEvent&) const = default;
};

}  // namespace platform::term
