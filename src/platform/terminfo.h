// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// TERM's terminfo entry, read once into the capabilities the presenter asks
// about through ncurses' terminfo library (libtinfo, which knows every place
// and form the database takes; linked in, so a book loads only the C library).
#pragma once

#include <string_view>

namespace platform::term {

// What an entry says; all false for a terminal that has none.
struct TerminfoCapabilities {
  // The RGB capability (a flag, a number or a string, as ncurses' *-direct
  // entries have it) or tmux's Tc flag.
  bool directColour = false;
  // rep, in ECMA-48's form (CSI n b repeats the character before it n times).
  bool repeat = false;
  // bce: erasing paints the current background.
  bool backgroundErase = false;
};

// The entry of the terminal named term (TERM's value), looked up where
// ncurses looks (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's). It
// prints nothing, touches no terminal and keeps nothing allocated; no name,
// an unknown one or no database at all give an entry that says nothing.
TerminfoCapabilities ReadTerminfo(std::string_view term);

}  // namespace platform::term
