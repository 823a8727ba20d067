// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Trust: whether the document on view may run programs and write files on its
// own, and the questions the reader asks the user before it lets a document
// that is not trusted do either.
#pragma once

#include <string_view>

namespace Trust {

// The reader's own document is trusted; one opened as a file is not, unless
// the user said so.
void SetTrusted(bool trusted);
bool Trusted();

// TRUE when the document is trusted or the user answers O to "Ce document
// veut lancer :" over the script line. The screen is given back as it was.
[[nodiscard]] bool MayRun(std::string_view line);
// The same, with "Ce document veut écrire dans :" over the file's full path.
[[nodiscard]] bool MayWrite(std::string_view fullPath);

}  // namespace Trust
