// LECTMR3: loading a chapter: body read in blocks and unscrambled, tag lines
// applied, text lines stored, window set. What it reports goes through the
// loader hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/memv_vars.h"
#include "platform/dos.h"

namespace LECTMR3 {

// A block of the body, read into the loader's part of screenSave.
inline constexpr std::size_t kReadBlock = MemvVars::kReadBufferBytes;

// foundEntry holds the entry of the chapter at ref.
void LoadChapter(std::uint32_t ref);
void ReadChapterLines(platform::dos::Handle file, std::uint8_t* buffer, std::size_t size);
// Alias pair d (AL1..AL9; AL0 is pair 10) from a tag's argument.
void ParseAlias(char digit, std::string_view argument);

}  // namespace LECTMR3
