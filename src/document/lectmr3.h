// LECTMR3: opening a chapter: background, body read in blocks and
// unscrambled, tag lines applied, text lines stored, window set.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace LECTMR3 {

inline constexpr std::size_t kReadBlock = 12288;

// foundEntry holds the entry of the chapter at ref.
void OpenChapter(std::uint32_t ref);
void LoadChapter(std::uint32_t ref);
void ReadChapterLines(platform::dos::Handle file, std::uint8_t* buffer, std::size_t size);
void ParseAlias(char digit);

}  // namespace LECTMR3
