// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Virtual: the stored lines of the chapter on view and the 132-column page
// image they are rendered into; the window is copied from it to the screen.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/memv_vars.h"

namespace Virtual {

// Heap blocks are whole 16-byte paragraphs with room for the node fields.
std::uint16_t NodeSize(std::size_t storedLength);

// A stored line's text: up to its first NUL that is not a colour code's
// attribute, or up to the NUL that closes its room, or the whole room.
std::string_view StoredText(const MemvVars::LineNode& node);

// The heap the line nodes come from. Its capacity (bytes of node blocks)
// can be set, so that running out can be shown; the default is large.
inline constexpr std::size_t kDefaultHeapCapacity = std::size_t{1} << 30;
void SetHeapCapacity(std::size_t bytes);
std::size_t HeapInUse();
// A node of `size` bytes (NodeSize) with room for textBytes of text (NUL
// included), or null when the heap cannot supply size bytes. The heap counts
// `size`; the block really taken also fits this machine's wider links.
// The node is not linked.
MemvVars::LineNode* AllocateNode(std::uint16_t size, std::size_t textBytes);
void FreeNode(MemvVars::LineNode* node);

void ClearPage(std::uint16_t attr);
void ScrollPage(std::uint16_t n, std::uint16_t attr, bool up);
void RenderLine(std::uint16_t row, bool blank);
// Which cells of a rendered row hold text: all but the link marks, the
// trailing blanks past the text not counted.
using TextCells = std::bitset<MemvVars::kPageColumns>;
// A stored line rendered as a chapter with these settings (link marks,
// attributes) shows it, into a row of its own.
void RenderText(std::string_view text, const MemvVars::ChapterRecord& settings,
                MemvVars::PageRow& row, TextCells& textCells);
void ShowWindow();
// Copies count cells starting at a page cell to the screen at (row, column).
void BlitRow(const MemvVars::Cell* source, int row, int column, int count);

// Frees every node of lineStore's list; the caller then resets the store.
void FreeLines();
void ResetLineStore();

}  // namespace Virtual
