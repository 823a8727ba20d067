// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The chapter directory: lookup of a chapter by name, after the current
// chapter's aliases, by bisection over the sorted entries in the file; every
// entry a block at a time, for a search.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "document/memv_vars.h"

namespace Document {

inline constexpr std::string_view kNotAChapter =
    " n'est pas un chapitre d\x82"
    "fini";

// TRUE: ref is the chapter's body position and foundEntry its entry.
// FALSE: ref is 0; with report, the missing chapter is reported through the
// loader hooks.
bool FindChapter(std::string_view name, bool report, std::uint32_t& ref);

// Reads the entry at the file's position into foundEntry and bodyPosition;
// fields the file does not deliver keep their values, and a name it does
// not deliver reads as empty.
void ReadDirectoryEntry(std::uint32_t position, std::uint32_t& bodyPosition);

// Every entry in directory order, a block of them read at a time through
// buffer, each as ReadDirectoryEntry reads it: visit(entry's position, body
// position) with foundEntry holding it.
void ReadEveryEntry(std::span<std::uint8_t> buffer,
                    const std::function<void(std::uint32_t, std::uint32_t)>& visit);

// Directory entries read since start (lookups never read the directory
// whole).
inline std::uint64_t entriesRead = 0;

}  // namespace Document
