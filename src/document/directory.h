// The chapter directory: lookup of a chapter by name, after the current
// chapter's aliases, by bisection over the sorted entries in the file.
#pragma once

#include <cstdint>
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

// Directory entries read since start (lookups never read the directory
// whole).
inline std::uint64_t entriesRead = 0;

}  // namespace Document
