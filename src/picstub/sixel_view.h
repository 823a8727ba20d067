// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The screen encoded as sixel graphics, with its own 256-colour palette.
#pragma once

#include <string>

#include "picstub/half_blocks.h"
#include "picstub/picture.h"

namespace picstub {

// Where the picture goes: its scale and its top left cell (0-based).
struct SixelPlacement {
  int scale = 1;
  int row = 0;
  int column = 0;
  bool operator==(const SixelPlacement&) const = default;
};

// The largest whole scale at which the picture fits the window with one text row left
// free below it, centred in whole cells: a terminal puts its cursor on the row under a
// sixel image, and scrolls the screen when that row is not there. Scale 1 at the top
// left when the window's pixel size is not known.
SixelPlacement PlaceSixel(CellArea cells, PixelSize pixels);

// The sixel data (DCS ... ST) for the visible 320 x 200 area, each pixel drawn as a
// square of scale x scale; empty when the encoder fails.
std::string SixelText(const Screen& screen, int scale);

}  // namespace picstub
