// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Convert: numbers read from a file.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace Convert {

// Reads two bytes at the file's position: value = second * 256 + first.
// Bytes the file does not deliver count as 0.
void ReadWord(platform::dos::Handle file, std::uint16_t& value);

}  // namespace Convert
