// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// TERM's terminfo entry, read through ncurses' terminfo library (libtinfo,
// which reads the terminfo database as every terminal program does): whether
// it says the terminal takes 24-bit colour.
#pragma once

namespace platform::term {

// Whether the entry says the terminal takes 24-bit colour: the RGB
// capability (a flag, a number or a string, as ncurses' *-direct entries
// have it) or tmux's Tc flag. False without an entry.
bool TerminfoHasDirectColour();

}  // namespace platform::term
