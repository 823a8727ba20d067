// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The mark a picture stub carries in a section of its own, so that mkpicture can tell
// the stub from any other executable.
#pragma once

#include <string_view>

namespace picstub {

inline constexpr std::string_view kMarkSection = ".picstub_mark";
// Stored with its NUL.
inline constexpr char kMarkText[] = "PAGIRANT picture stub";

}  // namespace picstub
