// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// FNDISQUE: questions about files on disk, and the search of a program
// through a list of directories held in an environment variable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

namespace FNDISQUE {

// The most of a variable's value that is read.
inline constexpr std::size_t kValueRoom = 255;
using VariableValue = platform::FixedText<kValueRoom>;
// The longest directory and name a search tries (longer ones are skipped).
inline constexpr std::size_t kCandidateRoom = 76;
using FoundPath = platform::FixedText<kCandidateRoom>;

// The file can be opened for reading (it is not created, and closed again).
bool FileExists(std::string_view name);

// The value of a variable of the program's environment; empty when unset.
VariableValue EnvironmentValue(std::string_view variable);
// The same, whole: a value the host uses as it is (a list of directories).
std::string HostVariable(std::string_view variable);

// Looks name up in each directory the variable lists, in order: the first
// that holds it gives result (the directory, a separator unless it ends with
// one, the name). Directories are separated by ';' and, as the host writes
// its PATH, by ':'. Empty elements and candidates longer than kCandidateRoom
// are skipped. FALSE, with result empty, when none holds it.
bool SearchPath(std::string_view name, std::string_view variable, FoundPath& result);

}  // namespace FNDISQUE
