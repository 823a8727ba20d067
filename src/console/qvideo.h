// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Qvideo: the text screen's cells, cursor, scrolling and whole-screen copies,
// and the replaceable key reader. Operations take the column before the row;
// coordinates are 1-based.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen_place.h"

namespace Qvideo {

using ScreenImage = std::array<std::uint8_t, 4000>;

// Direction words of CopyScreen.
inline constexpr std::uint16_t kScreenToBuffer = 0;
inline constexpr std::uint16_t kBufferToScreen = 1;

void ClearScreen(std::uint8_t attr);
void SetCellAttribute(std::uint8_t attr, Console::Column column, Console::Row row);
void SetCursor(Console::Column column, Console::Row row);
void GetCursor(Console::Column& column, Console::Row& row);
void ScrollUp(int lines, Console::Width width, Console::Height height, Console::Column column,
              Console::Row row);
void ScrollDown(int lines, Console::Width width, Console::Height height, Console::Column column,
                Console::Row row);
// (0, 0) selects the mode's default shape.
void SetCursorShape(std::uint8_t start, std::uint8_t end);
void HideCursor();
// One routine: direction 1 copies buffer to screen, any other value the
// screen to buffer; every word waits for a horizontal retrace.
void CopyScreen(ScreenImage& buffer, std::uint16_t direction);
void SaveScreen(ScreenImage& buffer);
void RestoreScreen(ScreenImage& buffer);

// The key reader: stores the code and returns TRUE for an extended key.
using KeyReader = bool (*)(std::uint8_t& code);
bool ReadKey(std::uint8_t& code);
void SetKeyReader(KeyReader reader);
bool BiosReadKey(std::uint8_t& code);

// Module start-up: installs BiosReadKey.
void Init();

}  // namespace Qvideo
