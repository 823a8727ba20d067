// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Typing in a list window: the letters typed make a prefix, and the
// selection goes to the first entry that starts with it (case and accents
// do not count). A pause of a second starts a new prefix; Backspace
// shortens it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/fixed_text.h"

namespace MEMV {

class ListEntries;

class ListTyping {
 public:
  // The entry the key leads to, or nothing when the key is not typing or
  // no entry starts with the prefix.
  std::optional<std::uint32_t> Take(const ListEntries& entries, std::uint8_t code);

 private:
  platform::FixedText<20> prefix_;
  std::uint16_t lastTick_ = 0;
};

}  // namespace MEMV
