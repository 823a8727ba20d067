// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Error: the handlers that make Ctrl-C, Ctrl-Break and critical DOS errors
// harmless. On the host Ctrl-C is an ordinary key (03h) and the terminal
// ignores its interrupt signal, so nothing ever raises interrupts 23h, 1Bh
// or 24h; the module keeps their vectors so that the reader installs and
// restores them on every way out, as it does on a PC.
#pragma once

#include <cstdint>

namespace Error {

// The answer a critical-error handler gives DOS in AL.
enum class CriticalAnswer : std::uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

using BreakHandler = void (*)();
using CriticalErrorHandler = CriticalAnswer (*)(std::uint16_t code);

// Interrupts 23h (Ctrl-C), 1Bh (BIOS Ctrl-Break) and 24h (critical error);
// an empty vector is DOS's own handler.
struct BreakVectors {
  BreakHandler ctrlC = nullptr;
  BreakHandler ctrlBreak = nullptr;
  CriticalErrorHandler criticalError = nullptr;
};

// The vectors as they stand.
inline BreakVectors vectors;

// The last code the critical-error handler recorded; nothing reads it.
inline std::uint16_t criticalErrorCode = 0;

// Saves the three vectors and installs handlers that only record or ignore.
void InstallBreakHandlers();
// Ctrl-Break first, then Ctrl-C, then critical error.
void RestoreBreakHandlers();
// DOS function 33h/01h with 0; it is not switched back on at exit.
void DisableDosBreak();

// Module start-up: the DOS vectors, nothing saved.
void Init();

}  // namespace Error
