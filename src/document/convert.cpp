// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "document/convert.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Convert {

void ReadWord(platform::dos::Handle file, std::uint16_t& value) {
  std::array<std::uint8_t, 2> bytes{};
  const platform::dos::Result<std::uint16_t> read = platform::dos::Read(file, bytes);
  // A failed read counts as no bytes, and the cap keeps the fill inside the array. If only 0x34
  // arrives, value becomes 0x0034.
  const std::size_t delivered = read.ok() ? std::min<std::size_t>(read.value, bytes.size()) : 0;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(delivered), bytes.end(), std::uint8_t{0});
  value = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

}  // namespace Convert
