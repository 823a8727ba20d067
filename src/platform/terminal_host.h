// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The host for users: the machine presented on the terminal this process
// runs in (raw mode, alternate screen, CP437 glyphs, SGR colours and mouse).
#pragma once

namespace platform {

// Sets up the machine from the process (its path, arguments, environment),
// takes the terminal, runs program, restores the terminal and ends the process
// with the program's return value. The terminal is restored on every way out.
[[noreturn]] void RunOnTerminal(int argc, char** argv, int (*program)());

}  // namespace platform
