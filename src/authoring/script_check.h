// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A script line as the interpreter will read it: the command its start
// names, its numbers and their ranges, the text of ECRIT, the chapter of
// BOUTON, IMPRIME and CHARGE; what the interpreter would reject, with the
// reader's own words for it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"
#include "document/script_commands.h"

namespace texopal {

struct ScriptFinding {
  Severity severity = Severity::kError;
  std::size_t at = 0;  // byte of the stored line
  std::string message;
  // The error box the reader shows for the line, when it shows one.
  std::optional<ScriptCommands::ErrorCode> readerError;
};

// The chapter a command enters, prints or loads; looked up through the
// script chapter's aliases.
struct ScriptCall {
  std::string keyword;
  std::string name;  // CP437, at most 20 characters
  std::size_t at = 0;
};

struct ScriptLineCheck {
  std::vector<ScriptFinding> findings;
  std::optional<ScriptCall> call;
};

// stored is the line as the document stores it (runs not expanded).
ScriptLineCheck CheckScriptLine(std::string_view stored);

}  // namespace texopal
