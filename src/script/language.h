// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Language: the interpreter of script chapters: one command a line, the
// keyword a prefix of the upper-cased line, and a line that starts with no
// keyword runs a program. The commands, their numbers and their ranges are
// the table of document/script_commands.h; this adds what each does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/script_commands.h"
#include "platform/fixed_text.h"
#include "platform/loader.h"
#include "script/trust.h"
#include "viewer/command_loop.h"

namespace Language {

// What a script asks of the command loop when it ends.
using enum MEMV::ScriptResult;

using LineBuffer = platform::FixedText<ScriptCommands::kLineRoom>;

// Runs the script of the chapter on view, from the line after the one whose
// command left it (lineStore.topLine - 1 lines are passed over).
std::int32_t RunScript();

// The two boxes of a script error on the current line, then a wait for a key
// or a click; the boxes stay.
void ScriptError(ScriptCommands::ErrorCode code);

// Reads the chapter name after a keyword of this length on the current line
// and looks it up (lineStore.targetName, chapterRef); sets the resume point.
bool ChapterCommand(std::size_t keywordLength);

// The current line as a program (a line that starts with no keyword).
void RunExternal();
// Runs a program for the current line, once the user allowed it when the
// document is not trusted; a load failure shows the DOS error box.
void RunProgram(const Loader::Launch& launch, Trust::LaunchForm form);

// The current line of the run, as stored (the whole of it), and its number
// (1 for the chapter's first line).
std::string_view CurrentLine();
std::uint32_t CurrentLineNumber();

}  // namespace Language
