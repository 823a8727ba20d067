// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Loader: the run time's program execution. A command tail becomes the
// child's arguments as a DOS C run time splits it; no shell is involved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace Loader {

// Execute's status: below this, the DOS error of a load that failed; from it
// on, the program ran and the rest is its termination word.
inline constexpr std::uint16_t kProgramRan = 0x8000;
// The command interpreter when COMSPEC names none.
inline constexpr std::string_view kHostInterpreter = "/bin/sh";
// What the command interpreter takes before a command to run it.
inline constexpr std::string_view kRunCommand = "/C";

// Blanks (space, tab) separate words; double quotes group blanks into a word
// and are removed.
std::vector<std::string> SplitCommandTail(std::string_view tail);
// Whom a tail is for: a program, or the command interpreter (COMSPEC).
enum class TailFor : std::uint8_t { kProgram, kInterpreter };

// The arguments the program gets for this tail, the whole of it (a command
// cut short would be another command): the tail's words, except that an
// interpreter that is a POSIX shell (a name ending in "sh") given
// "/C command" gets -c and the command's text, which is how it runs a
// command as COMMAND.COM /C does.
std::vector<std::string> ChildArguments(std::string_view program, std::string_view tail,
                                        TailFor tailFor);
// Whether those arguments are -c and a command's text.
bool RunsCommandText(const std::vector<std::string>& arguments, std::string_view program,
                     TailFor tailFor);

// A program and exactly the arguments it gets: the file that runs, the name
// it is started by (its argument 0: the name that found it, which may be a
// link to the file; some programs act on it), and its arguments.
struct Launch {
  std::string program;
  std::string name;
  std::vector<std::string> arguments;
  bool operator==(const Launch&) const = default;
};

// Runs the program with the arguments and waits for it: the status above.
std::uint16_t Execute(const Launch& launch);
// The same, with the tail's arguments.
std::uint16_t Execute(std::string_view program, std::string_view tail,
                      TailFor tailFor = TailFor::kProgram);

// What starts a program: dos::Execute, unless a test puts a recorder in.
using ProgramRunner = platform::dos::Result<std::uint16_t> (*)(const Launch& launch);
void SetProgramRunner(ProgramRunner runner);

// What programs left on the terminal need no longer stay: the next frame
// shows the whole screen of the machine again.
void ShowScreenWhole();

}  // namespace Loader
