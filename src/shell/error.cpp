// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "shell/error.h"

#include "platform/dos.h"

namespace Error {
namespace {

BreakVectors saved;

void IgnoreBreak() {}

CriticalAnswer RecordCriticalError(std::uint16_t code) {
  criticalErrorCode = code;
  return CriticalAnswer::kIgnore;
}

}  // namespace

void InstallBreakHandlers() {
  // Copied before the overwrite. A second install with no restore between would save this module's
  // own handlers as the ones to put back.
  saved = vectors;
  vectors = {IgnoreBreak, IgnoreBreak, RecordCriticalError};
}

void RestoreBreakHandlers() {
  vectors.ctrlBreak = saved.ctrlBreak;
  vectors.ctrlC = saved.ctrlC;
  vectors.criticalError = saved.criticalError;
}

void DisableDosBreak() {
  platform::dos::SetBreakChecking(false);
}

void Init() {
  // Both are emptied, so a restore with no install before it still leaves DOS's own handlers.
  vectors = saved = BreakVectors{};
  criticalErrorCode = 0;
}

}  // namespace Error
