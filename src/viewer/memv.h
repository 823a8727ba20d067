// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// MEMV: the viewer from start to end.
#pragma once

#include <string_view>

namespace MEMV {

// Prepares the mouse, finds the program file and its document, and reads it
// from startChapter (when one is named: a name looked up as links look it
// up; StartViewing); returns when the reading ends.
void RunViewer(std::string_view startChapter = {});

// The mouse reset, free over the whole screen, with the software pointer.
void SetUpMouse();

}  // namespace MEMV
