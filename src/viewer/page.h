// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The window's view of the line list: redraw, scrolling, line counter.
#pragma once

#include <cstdint>

namespace MEMV {

// Rows of the window the page image holds (its 25 rows at most).
std::uint16_t WindowRows();
void RedrawPage();
void LineDown(bool refresh, bool render);
void LineUp(bool refresh);
void PageDown();
void PageUp();
void GoHome();
void GoEnd();
void ScrollLeft();
void ScrollRight();
void ShowPosition(std::uint32_t current, std::uint32_t total);
void ShowLineNumber(std::uint32_t current);

}  // namespace MEMV
