// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The chapter information box: title, author, date, line count and
// printability, and the offer of the chapter of further information.
#pragma once

#include <cstdint>
#include <string>

namespace MEMV {

// TRUE when the chapter names further information and the reader answered
// O; the answer is also left in chapterFound.
bool InfoBox();

// The number right-aligned in width characters (longer numbers stay whole).
std::string RightAligned(std::uint32_t value, std::size_t width);

}  // namespace MEMV
