// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The screen written as a PNG file instead of shown.
#pragma once

#include <string>

#include "picstub/picture.h"

namespace picstub {

// Writes the visible 320 x 200 area as an 8-bit RGB PNG; false with a reason on failure.
bool WritePng(const char* path, const Rgb8& rgb, std::string& problem);

}  // namespace picstub
