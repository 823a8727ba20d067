// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Finding text on the page on view: Ctrl-F asks for the text, Ctrl-G finds
// its next match; the match is scrolled into view and marked until the next
// key. A text page with no match offers to look through the whole document.
#pragma once

#include "viewer/command_loop.h"

namespace MEMV {

// Ctrl-F (next FALSE) asks for the text and finds it; Ctrl-G (next TRUE)
// finds the next match of the last one, or asks when there is none yet.
// Action::kEnterFound when a chapter was chosen from the document's list.
Action FindText(bool next);
// The next key has come: the marked match is drawn as the page draws it.
void ClearFoundMark();
// In the chapter just entered from the document's list: the first match
// shown and selected.
void ShowFirstMatch();
// Forgets the text searched and the match selected (a new viewing).
void ResetFind();

}  // namespace MEMV
