// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The running program's own executable file.
#pragma once

#include <cstdint>
#include <vector>

namespace picstub {

// The whole file of the running executable; empty when it cannot be read.
std::vector<std::uint8_t> ReadOwnFile();

}  // namespace picstub
