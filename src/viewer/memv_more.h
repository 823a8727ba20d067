// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// MemvMore: the key bar on row 25, chapter frames, one-line message boxes and
// the cursor stack every drawing operation saves the cursor on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace MemvMore {

inline constexpr int kBarRow = 25;

// Saves the hardware cursor on the stack. A push on a full stack (10 levels)
// replaces the top entry.
void PushCursor();
// Puts the cursor back where the last push found it, and pops; nothing
// happens on an empty stack.
void PopCursor();

void DrawStatusBar();
void RedrawFrameAndBar();
void DrawPageFrame(int row, int column, int height, int width, std::uint8_t attrTopLeft,
                   std::uint8_t attrInside, std::uint8_t attrBottomRight, int style, int shadow);

// Kind 'H' (or 'h'): a centred one-line box; 'E' (or 'e') adds an Enter sign
// and waits for a key or a click. Texts longer than the box can show (75
// characters with the sign) are cut.
void MessageBox(char kind, std::string_view text);
inline constexpr std::size_t kMessageRoom = 75;
// A kind 'E' box over the screen, which comes back as it was once a key or a
// click has answered it.
void ReportInBox(std::string_view text);

// What follows the key a click on the bar gives.
enum class AfterBarClick : std::uint8_t { kRelease, kRepeat };
inline constexpr std::uint16_t kBarRepeatTicks = 3;

struct BarKey {
  bool extended;
  std::uint8_t code;
  AfterBarClick after;
};

// The key under a column of the bar; nothing on separators, blocks and the
// group labels.
std::optional<BarKey> StatusBarKey(int column);

}  // namespace MemvMore
