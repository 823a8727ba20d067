// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The run time's termination procedures: run in the reverse order of their
// adding when the process ends.
#pragma once

#include <cstddef>

namespace Termination {

inline constexpr std::size_t kMaxProcedures = 20;

using Procedure = void (*)();
// FALSE when 20 are already there.
bool Add(Procedure procedure);
// Runs each procedure once, the last added first.
void RunAll();
// Module start-up: none added.
void Init();

}  // namespace Termination
