// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The keyword index: every chapter name of the directory, read straight from
// the document, in a list window to jump from.
#pragma once

#include <cstdint>

namespace MEMV {

// TRUE when the reader chose a name: ref is what looking it up gave (0 when
// an alias sent it nowhere) and chapterFound the lookup's flag. FALSE on
// Esc, with ref 0.
bool KeywordIndex(std::uint32_t& ref);

}  // namespace MEMV
