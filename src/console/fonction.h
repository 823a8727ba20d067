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
// The two-answer prompt of a question whose answer must be the user's own
// (a document asks to run a program): no answer is taken until the prompt
// has been on the screen for kSeenNs with no input coming (what comes
// meanwhile is dropped, and starts that time again), a click only from a
// button pressed after it, and a key or a click only when nothing came with
// it or within kBurstNs after it (a paste the terminal did not mark, a key
// bouncing): then the wait starts again. Alt-X is a refusal that says the
// user wants to quit.
// 500 ms: longer than the double-click time desktops set by default (400 ms
// in GTK, 500 ms in Windows) and than a key's repeat delay, so neither the
// second half of a double-click nor a key held or pressed twice answers a
// box its first half brought up; short against the time it takes to read
// the box.
inline constexpr std::uint64_t kSeenNs = 500'000'000;
inline constexpr std::uint64_t kBurstNs = 50'000'000;
struct Reply {
  char answer;  // as AskChoice gives it
  bool quit;
};
Reply AskChoiceOnceSeen(int row1, int col1, int row2, int col2, std::uint8_t attrSelected,
                        std::uint8_t attrNormal, char char1, char char2);
// The same wait for a box that takes no answer (one that says why it
// refuses): until the user's key or click once it has been seen; true when
// it was Alt-X.
[[nodiscard]] bool AcknowledgeOnceSeen();
// ASCII a..z to A..Z; every other byte stays.
char UpperChar(char c);
void UpperCase(std::string& s);
template <std::size_t N>
void UpperCase(platform::FixedText<N>& s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    s.set(i, UpperChar(s[i]));
}

}  // namespace Fonction
