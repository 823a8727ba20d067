// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Showing the screen in the terminal and waiting for a key or a mouse button.
#pragma once

#include "picstub/picture.h"

namespace picstub {

// Shows the screen on the process's terminal (standard input and output, or /dev/tty
// when they are redirected) on black, in sixel graphics when the terminal says it has
// them, else in half-block characters, in the window's cells or the fewer that COLUMNS
// and LINES give; waits for a key or a mouse button and restores
// the terminal, also when a signal ends the wait or stops the stub (it shows the
// picture again when continued). False, and nothing shown, without any terminal.
bool ShowAndWait(const Screen& screen);

}  // namespace picstub
