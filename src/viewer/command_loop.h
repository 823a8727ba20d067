// The command loop: chapter changes, history, note pages, script pages.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/memv_vars.h"

namespace MEMV {

enum Action : int {
  kActionNone = 0,
  kActionEnter = 1,
  kActionEnterHome = 2,
  kActionPrintTarget = 3,
  kActionShowTarget = 4,
  kActionBack = 10,
  kActionQuit = 20,
};

// The back stack holds this many chapters above the home chapter.
inline constexpr std::uint16_t kMaxHistory = MemvVars::kHistorySlots - 1;

// What a script asks of the command loop when it ends.
enum ScriptResult : std::int32_t {
  kScriptEnded = 0,     // go back to the page the script page was entered from
  kScriptButton = 300,  // enter lineStore.chapterRef
  kScriptLoad = 398,    // enter it and come straight back
  kScriptPrint = 399,   // enter it, print it and come back
};
// Runs the script of the chapter on view. The interpreter sits above the
// viewer: the main module installs it, and without one a script page ends at
// once.
using ScriptRunner = std::int32_t (*)();
void SetScriptRunner(ScriptRunner runner);

void StartViewing();
void CommandLoop();
int ReadAction();
void HandleScrollKey(std::int32_t key, int& action);
void GoToChapterByName(std::string_view name, bool report, int& action);
void EnterChapter();
void Back();
// The quit dialog; TRUE when the user confirmed.
bool QuitDialog();

}  // namespace MEMV
