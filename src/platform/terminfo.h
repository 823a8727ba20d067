// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// TERM's terminfo entry, read through ncurses' terminfo library: only what
// the host asks of it.
#pragma once

namespace platform::term {

// Whether the entry says the terminal takes 24-bit colour: the RGB
// capability (a flag, a number or a string, as ncurses' *-direct entries
// have it) or tmux's Tc flag. False without an entry.
bool TerminfoHasDirectColour();

}  // namespace platform::term
