// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Numbers as the viewer writes them in columns of their own: the line
// counter, the information box's count, the printed page numbers.
#pragma once

#include <cstdint>
#include <string>

namespace MEMV {

// The number right-aligned in width characters (longer numbers stay whole).
std::string RightAligned(std::uint32_t value, std::size_t width);

// A count right-aligned in width characters: its digits when they fit, else
// millions with a decimal comma and as many decimals as the room leaves
// ("1,45 M" in six), cut and never rounded up, so that what is shown is
// never more than the count. Six characters hold every 32-bit count.
std::string FittedCount(std::uint32_t value, std::size_t width);

}  // namespace MEMV
