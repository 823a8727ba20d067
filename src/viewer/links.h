// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Links of the page on view, found by scanning the page image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fixed_text.h"
#include "viewer/command_loop.h"

namespace MEMV {

// Byte offset of a page cell from the first cell of row 1.
std::uint16_t LinkOffset(std::uint16_t row, std::uint16_t column);
void SelectLink(bool backward);
void DeselectLink();
void PaintLink(std::uint16_t offset, std::uint16_t attr);
// The offset of the first opening mark among count cells from start (one
// when count is 0), and the link's text; nothing when there is none.
std::optional<std::uint16_t> FindLinkMark(std::uint16_t start, std::uint16_t count, bool backward,
                                          platform::FixedText<78>& text);
// The name the selected link looks up: its hidden target, or its text.
std::string SelectedLinkTarget();
// Looks up the selected link's target, as GoToChapterByName does; nothing
// without a selected link.
Action FollowLink();

}  // namespace MEMV
