// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The window's view of the line list: redraw, scrolling, line counter.
#pragma once

#include <cstdint>

namespace MEMV {

// Whether the page on view is drawn (its window, counter and title): the
// display allowed, and never for a script page, which its commands alone
// draw over what the page before it left on the screen.
bool PageDrawn();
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
