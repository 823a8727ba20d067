// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Grafik: video mode, strings, character runs and framed boxes. Operations
// take the row before the column; coordinates are 1-based.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen_place.h"

namespace Grafik {

inline constexpr std::uint8_t kShadowAttr = 0x07;

void SetVideoMode(std::uint8_t mode);
std::uint8_t GetVideoMode();
// text is CP437; it ends at its first NUL or at its end.
void WriteString(std::string_view text, Console::Row row, Console::Column column,
                 std::uint8_t attr);
void WriteCharRepeat(std::uint8_t character, Console::Row row, Console::Column column,
                     std::uint8_t attr, int count);
// shadow = 1 adds the see-through shadow.
void DrawFrame(Console::Row row, Console::Column column, Console::Height height,
               Console::Width width, std::uint8_t attrTopLeft, std::uint8_t attrInside,
               std::uint8_t attrBottomRight, int style, int shadow);

}  // namespace Grafik
