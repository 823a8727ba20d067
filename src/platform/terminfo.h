// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// TERM's terminfo entry, found where ncurses looks for it and read in the
// format its tic writes (term(5), extended capabilities included): only
// whether it says the terminal takes 24-bit colour. Read here rather than
// through ncurses' library: a book travels as one program, which could not
// count on finding that library, and Debian lets no program carry a copy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::term {

// Whether a compiled entry has the RGB capability (a flag, a number or a
// string, as ncurses' *-direct entries have it) or tmux's Tc flag. False
// for anything that is no entry, or is cut short.
bool EntrySaysDirectColour(std::span<const std::uint8_t> entry);

// The directories searched for an entry, in order: TERMINFO alone when it
// is set; else ~/.terminfo, the list TERMINFO_DIRS holds (an empty element
// is /etc/terminfo), then the system's.
std::vector<std::string> TerminfoDirectories();

// The entry of this terminal's name in the first directory that has one.
std::optional<std::vector<std::uint8_t>> ReadTerminfoEntry(std::string_view term);

// Whether TERM's entry says the terminal takes 24-bit colour.
bool TerminfoHasDirectColour();

}  // namespace platform::term
