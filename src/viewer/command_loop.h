// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The command loop: chapter changes, history, note pages, script pages.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/memv_vars.h"

namespace MEMV {

// What the command loop does next.
enum class Action : std::uint8_t {
  kNone,
  kEnter,        // enter lineStore.chapterRef
  kEnterHome,    // enter it as the home chapter: the history starts again
  kPrintTarget,  // enter it, print it and come back
  kShowTarget,   // enter it and come straight back
  kEnterFound,   // enter it, then show the first match of the text found
  kBack,
  kQuit,  // the quit dialog
};

// The back stack holds this many chapters above the home chapter.
inline constexpr std::uint16_t kMaxHistory = MemvVars::kHistorySlots - 1;

// What a script asks of the command loop when it ends.
enum ScriptResult : std::int32_t {
  kScriptEnded = 0,      // go back to the page the script page was entered from
  kScriptButton = 300,   // enter lineStore.chapterRef
  kScriptLoad = 398,     // enter it and come straight back
  kScriptPrint = 399,    // enter it, print it and come back
  kScriptQuit = 397,     // Alt-X in a wait: back, then the quit dialog
  kScriptRefused = 396,  // the user refused what it asked: back, and with no
                         // page before it, the quit dialog
};
// Runs the script of the chapter on view. The interpreter sits above the
// viewer: the main module installs it, and without one a script page ends at
// once.
using ScriptRunner = std::int32_t (*)();
void SetScriptRunner(ScriptRunner runner);

// Reads from the chapter named startChapter, or else from Introduction or
// the home chapter, until the user quits.
void StartViewing(std::string_view startChapter = {});
void CommandLoop();
Action ReadAction();
// kEnter when the chapter is found; a missing one is reported when report
// is TRUE and the page redrawn. An empty name asks for nothing.
Action GoToChapterByName(std::string_view name, bool report);
void EnterChapter();
void Back();
// The quit dialog; TRUE when the user confirmed.
bool QuitDialog();

}  // namespace MEMV
