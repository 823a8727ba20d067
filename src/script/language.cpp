#include "script/language.h"

namespace Language {

// The interpreter comes with the page-script module; until then a script ends at once.
std::int32_t RunScript() {
  return kScriptEnded;
}

}  // namespace Language
