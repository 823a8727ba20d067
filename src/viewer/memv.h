// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// MEMV: the viewer from start to end.
#pragma once

namespace MEMV {

// Prepares the mouse, finds the program file and its document, and reads it;
// returns when the reading ends.
void RunViewer();

// Looks up the home chapter; the reading of the document then begins. Without
// a home chapter its error box has been shown and the viewer ends.
void StartViewing();

}  // namespace MEMV
