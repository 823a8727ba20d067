// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Whether the viewer may draw: not while a script has it enter a chapter only
// to print it or to come straight back, unless the script switched the
// screen on.
#pragma once

#include "document/memv_vars.h"

namespace MEMV {

inline bool DisplayAllowed() {
  return (!MemvVars::returnAfterLoad && !MemvVars::printAfterLoad) || MemvVars::screenOn;
}

}  // namespace MEMV
