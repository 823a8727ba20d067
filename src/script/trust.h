// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Trust: whether the document on view may run programs and write files on its
// own, and the one question the reader asks the user before it lets a
// document that is not trusted start a program or write into a file or a
// device: the box shows exactly what would happen.
#pragma once

#include <cstdint>

#include "platform/loader.h"
#include "platform/write_target.h"

namespace Trust {

// The reader's own document is trusted; one opened as a file is not, unless
// the user said so. A document not trusted also finds programs only in the
// absolute directories of PATH.
void SetTrusted(bool trusted);
bool Trusted();

// What a script line starts: a program with its arguments, the command
// interpreter with a command's text (its arguments -c and the text), or
// the command interpreter alone, which waits for the user's commands.
enum class LaunchForm : std::uint8_t { kProgram, kCommandText, kInteractive };

// TRUE when the document is trusted or the user answers O to "Ce document
// veut lancer :" over the program's absolute path and the arguments it gets.
// The screen is given back as it was.
[[nodiscard]] bool MayRun(const Loader::Launch& launch, LaunchForm form);
// The same for a print's target: "Ce document veut écrire dans :" over the
// file or device written, "Ce document veut lancer :" over the spooler. A
// target that cannot be written is not asked about (nothing would be).
[[nodiscard]] bool MayWrite(const platform::dos::WriteTarget& target);

}  // namespace Trust
