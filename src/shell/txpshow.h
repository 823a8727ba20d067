// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// TXPSHOW: the reader's main program, and the report of start-up failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.h"

namespace TXPSHOW {

struct Switches {
  bool cgaSnow = false;
  bool monochrome = false;
};

// The command tail as DOS hands it over: the arguments, blank-separated.
std::string CommandTail(const std::vector<std::string>& arguments);
// The first argument: leading blanks skipped, optionally quoted, ended by a
// blank or the next slash, cut to 6 characters.
platform::FixedText<6> FirstArgument(std::string_view tail);
// "/CGA" or "/NB", in any case, as the first argument.
Switches ReadSwitches(std::string_view tail);

// The option that lets a document opened as FILE run programs and write
// files without asking.
inline constexpr std::string_view kTrustOption = "--trust";
// The chapter to start at (--chapter NAME or --chapter=NAME).
inline constexpr std::string_view kChapterOption = "--chapter";
// The books installed, or FILE's chapters, on standard output.
inline constexpr std::string_view kListOption = "--list";

// The switches of the first argument, and the document to read: the first
// argument that is neither a switch nor an option (a name that begins with
// '-') names it. A first argument written as a switch ('/' and letters only)
// is no file even when this reader does not know it. A switch after the
// first argument is still ignored, and so is every option but --trust,
// --chapter and --list.
struct CommandLine {
  Switches switches;
  std::string file;  // empty: the program's own document
  bool trust = false;
  std::optional<std::string> chapter;  // as typed (UTF-8)
  bool list = false;
  std::string problem;  // a usage error: the reader does not start
};
CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// The whole run; it ends the process (0 after reading, 100..102 after a
// start-up failure) and never returns.
int Main();

// Shows the failure's box, waits for a key or a click, restores the machine
// and ends the process with code.
[[noreturn]] void FatalError(std::uint16_t code);
// The box alone, as FatalError shows it.
void ShowFailure(std::uint16_t code);

}  // namespace TXPSHOW
