// Language: the interpreter of script chapters.
#pragma once

#include <cstdint>

namespace Language {

// What a script asks of the command loop when it ends.
enum ScriptResult : std::int32_t {
  kScriptEnded = 0,     // go back to the page the script page was entered from
  kScriptButton = 300,  // enter lineStore.chapterRef
  kScriptLoad = 398,    // enter it and come straight back
  kScriptPrint = 399,   // enter it, print it and come back
};

// Runs the script of the chapter on view.
std::int32_t RunScript();

}  // namespace Language
