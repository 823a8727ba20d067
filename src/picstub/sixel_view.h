// The screen encoded as sixel graphics, with its own 256-colour palette.
#pragma once

#include <string>

#include "picstub/picture.h"

namespace picstub {

// The sixel data (DCS ... ST) for the visible 320 x 200 area, each pixel drawn as a
// square of scale x scale; empty when the encoder fails.
std::string SixelText(const Screen& screen, int scale);

}  // namespace picstub
