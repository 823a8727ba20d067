// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The screen drawn with 24-bit colour half-block characters: each character cell shows two
// pixels, the upper one in the foreground colour of "▀", the lower one in the background.
#pragma once

#include <string>

#include "picstub/picture.h"

namespace picstub {

struct CellArea {
  int columns = 0;
  int rows = 0;
};

struct PixelSize {
  int width = 0;
  int height = 0;
};

// The largest picture size, in half-block pixels, that keeps 320:200 within the area;
// the height is even so that every cell holds two picture pixels.
PixelSize FitHalfBlocks(CellArea area);

// The terminal output that draws the picture centred in the area (cursor moves, colours,
// characters), ending with the colours reset.
std::string HalfBlockText(const Rgb8& rgb, CellArea area);

}  // namespace picstub
