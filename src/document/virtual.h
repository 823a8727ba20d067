// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Virtual: the stored lines of the chapter on view and the 132-column page
// image they are rendered into; the window is copied from it to the screen.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/memv_vars.h"

namespace Virtual {

// The size of a node, as the heap counts it: whole 16-byte paragraphs with
// room for the size and the links; at most the largest whole-paragraph size
// a CARDINAL holds, so that a wrapped frame width does not wrap the size of
// the end line's node.
constexpr std::uint16_t NodeSize(std::size_t storedLength) {
  constexpr std::size_t kParagraph = 16;
  constexpr std::size_t kSizeSlack = 4;  // the bytes of the size and links beyond whole paragraphs
  constexpr std::size_t kLinkParagraphs = 2;
  constexpr std::size_t kLargestSize = 0x10000 - kParagraph;
  const std::size_t length = std::min(storedLength, kLargestSize);
  const std::size_t size = ((length + kSizeSlack) / kParagraph + kLinkParagraphs) * kParagraph;
  return static_cast<std::uint16_t>(std::min(size, kLargestSize));
}

// A stored line's text: the line a node holds exactly; else up to the first
// NUL of its room that is not a colour code's attribute, or up to the NUL
// that closes the room, or the whole room.
std::string_view StoredText(const MemvVars::LineNode& node);

// The heap the line nodes come from. Its capacity (the sizes of the nodes
// it holds) can be set, so that running out can be shown; the default is
// large.
inline constexpr std::size_t kDefaultHeapCapacity = std::size_t{1} << 30;
void SetHeapCapacity(std::size_t bytes);
std::size_t HeapInUse();
// Gives back the memory the heap took ahead of its nodes (once a chapter is
// loaded).
void TrimHeap();
// A node of `size` bytes (NodeSize) with a room of textBytes for its writer
// to fill (text and NUL), or null when the heap cannot supply size bytes.
// The node is not linked.
MemvVars::LineNode* AllocateNode(std::uint16_t size, std::size_t textBytes);
void FreeNode(MemvVars::LineNode* node);
// A node holding text, as the loader stores a line, appended to lineStore's
// list; the first also becomes current and topNode. It holds the text
// exactly when its size is NodeSize of the text and its NUL (the text then
// takes no more bytes than its own), else in a room with its NUL. Null when
// the heap cannot supply size bytes: the list is left as it was.
MemvVars::LineNode* AppendLine(std::string_view text, std::uint16_t size);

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
