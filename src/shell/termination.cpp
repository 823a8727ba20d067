// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "shell/termination.h"

#include <array>

namespace Termination {
namespace {

std::array<Procedure, kMaxProcedures> procedures{};
std::size_t count = 0;

}  // namespace

bool Add(Procedure procedure) {
  if (count == kMaxProcedures) return false;
  procedures[count++] = procedure;
  return true;
}

void RunAll() {
  // Each is taken off before it runs, so one that ends the process itself
  // is not run twice.
  while (count > 0)
    procedures[--count]();
}

void Init() {
  count = 0;
}

}  // namespace Termination
