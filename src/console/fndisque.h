// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// FNDISQUE: questions about files on disk, and the search of a program
// through a list of directories held in an environment variable.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace FNDISQUE {

// A regular file of that name exists. It is only looked at, never opened, so
// a device name (PRN, COM1) or a device node starts nothing and answers FALSE.
bool FileExists(std::string_view name);

// The whole value of a variable of the program's environment; empty when
// unset.
std::string EnvironmentValue(std::string_view variable);

// Looks name up in each directory the variable lists, in order: the first
// that holds it as a regular file gives result (its absolute path, and the
// file itself if that is a link).
// Directories are separated by ';' and, as the host writes its PATH, by ':'.
// Empty elements are skipped, and so are relative ones under the path rule
// of a document the user does not trust (dos_names.h). FALSE, with result
// empty, when none holds it.
bool SearchPath(std::string_view name, std::string_view variable, platform::dos::FoundFile& result);

}  // namespace FNDISQUE
