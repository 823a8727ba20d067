// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Fonction: keyboard flush and test, waits, timed pauses, the two-answer
// prompt and upper-casing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed_text.h"

namespace Fonction {

void FlushKeyboard();
// A key waits; Ctrl-C keystrokes are taken out and do not count.
bool KeyPressed();
void WaitKeyOrClick();
// Waits n + 1 timer ticks.
void Pause(std::uint16_t n);
// The waits of a page script, which Alt-X ends at once (the user wants to
// quit): TRUE when it did. Pause takes Alt-X alone from the type-ahead, the
// other keys stay for the script to see; WaitKeyOrClick drops them all.
[[nodiscard]] bool PauseUnlessQuit(std::uint16_t n);
[[nodiscard]] bool WaitKeyOrClickUnlessQuit();
// The two-answer prompt: char1 or char2 as given, else the upper-cased
// character of the key pressed, or 0 for an extended key; the caller takes
// anything but char1 for a refusal.
char AskChoice(int row1, int col1, int row2, int col2, std::uint8_t attrSelected,
               std::uint8_t attrNormal, char char1, char char2);
// ASCII a..z to A..Z; every other byte stays.
char UpperChar(char c);
void UpperCase(std::string& s);
template <std::size_t N>
void UpperCase(platform::FixedText<N>& s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    s.set(i, UpperChar(s[i]));
}

}  // namespace Fonction
