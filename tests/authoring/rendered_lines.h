// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The stored lines of the chapter the reader has open, each rendered by the
// reader's own renderer, for tests that read back what texopal stored.
#pragma once

#include "document/memv_vars.h"
#include "document/virtual.h"

namespace testimages {

// Calls use(row, cells) for each stored line of the open chapter, rendered
// into a page row as the reader draws it.
template <typename Use>
void ForEachRenderedLine(Use use) {
  for (const MemvVars::LineNode* node = MemvVars::lineStore.first;
       node != nullptr && node != MemvVars::lineStore.last; node = node->next) {
    MemvVars::PageRow row{};
    Virtual::TextCells cells;
    Virtual::RenderText(Virtual::StoredText(*node), MemvVars::chapter, row, cells);
    use(row, cells);
  }
}

}  // namespace testimages
