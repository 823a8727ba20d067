// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Finding text in the whole document: every chapter that is not a script
// page read from the file as the loader reads it and its matches counted,
// and the chapters that hold one in a list window to open from.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/memv_vars.h"

namespace MEMV {

struct FoundChapter {
  std::uint32_t entryPosition;  // of its directory entry in the file
  MemvVars::ChapterName name;
  std::uint32_t matches;
};

// The chapters whose text as shown holds the folded needle, in directory
// order. foundEntry is as it was before.
std::vector<FoundChapter> FindInDocument(std::string_view needle);

// The list window over the found chapters. TRUE when the reader chose one:
// foundEntry is its entry and lineStore.chapterRef its body, as a lookup
// leaves them (no alias of the page on view takes part).
bool ChooseFoundChapter(const std::vector<FoundChapter>& found);

}  // namespace MEMV
