// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/links.h"

#include <string>

#include "console/analexi.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "viewer/command_loop.h"
#include "viewer/display_gate.h"
#include "viewer/page.h"

namespace MEMV {
namespace {

using MemvVars::chapter;
using MemvVars::lineStore;

// The page image as video memory lays it out: two bytes a cell, 264 a row.
constexpr std::uint32_t kCellBytes = 2;
constexpr std::uint32_t kPageColumns = MemvVars::kPageColumns;
constexpr std::uint32_t kRowBytes = kPageColumns * kCellBytes;
constexpr std::size_t kLinkTextRoom = 78;
constexpr std::size_t kTargetNameRoom = MemvVars::kNameLength;

// Black-and-white mode: unselected links bright, the selected one inverse.
constexpr std::uint16_t kMonoLinkAttr = 0x0F;
constexpr std::uint16_t kMonoSelectedAttr = 0x7F;

constexpr std::size_t kLineRoom = MemvVars::kLineTextRoom;
constexpr auto kColourCode = static_cast<char>(DocFormat::kColourCode);
constexpr auto kTab = static_cast<char>(DocFormat::kTabCode);
constexpr auto kTargetMark = static_cast<char>(DocFormat::kTagMark);
// The renderer widens a tab; the column count does the same.
constexpr auto kTabColumns = static_cast<std::uint16_t>(DocFormat::kTabCells);

// Only the low byte of the chapter's mark counts. The cast to char matters: cell characters are
// cast the same way before comparing, so codes above 127 match whatever the sign of char.
char OpenMark() {
  return static_cast<char>(chapter.linkOpen & 0xFF);
}
char CloseMark() {
  return static_cast<char>(chapter.linkClose & 0xFF);
}

// The cell at a byte offset from row 1's first cell; rows run on into the
// next, and the spare row after the last ends the image.
MemvVars::Cell* CellAt(std::uint32_t offset) {
  // With 132 columns, offset 266 is cell 133, which gives row 2 and column index 1: rows count
  // from 1 here, columns from 0.
  const std::uint32_t cell = offset / kCellBytes;
  const std::uint32_t row = cell / kPageColumns + 1;
  if (row >= MemvVars::kPageRows) return nullptr;
  return &MemvVars::virtualScreen[row][cell % kPageColumns];
}

// The characters after an opening mark, up to the closing mark.
void ReadLinkText(std::uint32_t openOffset, platform::FixedText<kLinkTextRoom>& text) {
  text.clear();
  // Starts one cell past the opening mark. A link with no closing mark yields what was gathered
  // when the room or the image runs out.
  for (std::uint32_t at = openOffset + kCellBytes; text.size() < kLinkTextRoom; at += kCellBytes) {
    const MemvVars::Cell* cell = CellAt(at);
    if (cell == nullptr || static_cast<char>(cell->character) == CloseMark()) return;
    text.push_back(static_cast<char>(cell->character));
  }
}

// Counts full page rows, not the visible width, because the searches step through the page image
// cell by cell.
std::uint32_t WindowCells() {
  return std::uint32_t{WindowRows()} * kPageColumns;
}

// Steps on from the selected link, which must exist: row 0 has no valid offset. The old link gets
// its normal colour back first, and the search begins at the neighbouring cell so that it does not
// find the same mark again.
std::optional<std::uint16_t> SearchFromSelection(bool backward,
                                                 platform::FixedText<kLinkTextRoom>& text) {
  const std::uint32_t current = LinkOffset(lineStore.linkRow, lineStore.linkColumn);
  PaintLink(static_cast<std::uint16_t>(current), chapter.linkAttr);
  const std::uint32_t cellNo = current / kCellBytes;
  if (backward) {
    // Without this test the start offset would drop below zero, and a count of 0 would still
    // examine one cell. From cell 5, the search covers the five cells 4 down to 0.
    if (cellNo == 0) return std::nullopt;
    return FindLinkMark(static_cast<std::uint16_t>(current - kCellBytes),
                        static_cast<std::uint16_t>(cellNo), true, text);
  }
  if (cellNo + 1 >= WindowCells()) return std::nullopt;
  return FindLinkMark(static_cast<std::uint16_t>(current + kCellBytes),
                      static_cast<std::uint16_t>(WindowCells() - cellNo - 1), false, text);
}

// Serves both as the first search when nothing is selected and as the wrap-around once
// SearchFromSelection runs out: forward from the first cell, backward from the last.
std::optional<std::uint16_t> SearchWholeWindow(bool backward,
                                               platform::FixedText<kLinkTextRoom>& text) {
  const std::uint32_t cells = WindowCells();
  if (cells == 0) return std::nullopt;
  const std::uint32_t start = backward ? (cells - 1) * kCellBytes : 0;
  return FindLinkMark(static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(cells),
                      backward, text);
}

// Row 0 is what marks "no link selected" for the other functions.
void ClearSelection() {
  lineStore.linkColumn = 0;
  lineStore.linkRow = 0;
  lineStore.targetName.clear();
}

// The text of the line on the selected link's row, one character a column:
// runs expanded, colour codes dropped.
std::string SelectedRowText() {
  // The top node is row 1, so row 3 takes two steps. A list that is too short leaves the walk on
  // its last node.
  const MemvVars::LineNode* node = lineStore.topNode;
  for (int i = 1; i < lineStore.linkRow && node != nullptr && node->next != nullptr; ++i)
    node = node->next;
  if (node == nullptr) return {};
  // The stored text as it is drawn: a colour code for attribute 00h holds a
  // NUL that does not end the line.
  std::string expanded(Virtual::StoredText(*node));
  // Runs must be expanded before columns are counted, since a stored run stands for more
  // characters than it takes up.
  ANALLEXI::ExpandRuns(expanded, kLineRoom);
  std::string text;
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    if (expanded[i] == kColourCode) {
      // Skips the attribute byte that follows the code; with a code at the very end, the loop
      // simply finishes.
      ++i;
    } else {
      text += expanded[i];
    }
  }
  return text;
}

// States of the scan for the selected link's hidden target.
enum class Scan {
  kOutside,
  kInOther,
  kInSelected,
  kOtherTarget,
  kSelectedTarget,
};

// The hidden target of the selected link, if it has one.
std::optional<std::string> HiddenTarget(const std::string& text) {
  // Replays the row's columns to find the selected link. With [ ] as link marks and | as target
  // mark, "ab[cd|XY]e[fg|Z]" has its opening marks at columns 3 and 8, because "|XY" takes no
  // column; linkColumn 8 therefore yields "Z".
  std::uint16_t column = 0;
  Scan state = Scan::kOutside;
  std::optional<std::size_t> target;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool selected = state == Scan::kInSelected || state == Scan::kSelectedTarget;
    const bool hidden = state == Scan::kOtherTarget || state == Scan::kSelectedTarget;
    if (c == OpenMark()) {
      ++column;
      // The first opening mark at or beyond linkColumn is taken as the selected link; those
      // further left are only counted past.
      state = column >= lineStore.linkColumn ? Scan::kInSelected : Scan::kInOther;
    } else if (c == CloseMark() && selected) {
      if (!target) return std::nullopt;
      // Takes what lies strictly between the two marks: a target mark at index 3 and a closing
      // mark at 6 give the characters at 4 and 5.
      return text.substr(*target + 1, i - *target - 1);
    } else if (c == CloseMark()) {
      state = Scan::kOutside;
      ++column;
    } else if (c == kTargetMark && state == Scan::kInOther) {
      state = Scan::kOtherTarget;
    } else if (c == kTargetMark && state == Scan::kInSelected) {
      state = Scan::kSelectedTarget;
      target = i;
    } else if (!hidden) {
      // Hidden characters add nothing, while a tab adds its full drawn width, to keep the count in
      // step with the page image.
      column = static_cast<std::uint16_t>(column + (c == kTab ? kTabColumns : 1));
    }
  }
  // The line ended before a closing mark, so a target already begun runs to the end of the text.
  if (!target) return std::nullopt;
  return text.substr(*target + 1);
}

}  // namespace

// Row and column count from 1: row 2, column 5 gives 264 + 8 = 272. SelectLink undoes this with a
// division and a remainder.
std::uint16_t LinkOffset(std::uint16_t row, std::uint16_t column) {
  return static_cast<std::uint16_t>((row - 1) * kRowBytes + (column - 1) * kCellBytes);
}

void PaintLink(std::uint16_t offset, std::uint16_t attr) {
  if (MemvVars::monochrome) {
    // The chapter's colours are replaced by two fixed attributes, so the one passed in serves only
    // to tell selected from unselected.
    const bool unselected =
        attr == chapter.linkAttr && chapter.linkAttr != chapter.selectedLinkAttr;
    attr = unselected ? kMonoLinkAttr : kMonoSelectedAttr;
  }
  // Starting at 1 leaves the opening mark unpainted, and the closing mark ends the run before it
  // is touched. An unclosed link is painted for at most one row's worth of cells.
  for (std::uint32_t i = 1; i <= kPageColumns; ++i) {
    MemvVars::Cell* cell = CellAt(offset + i * kCellBytes);
    if (cell == nullptr || static_cast<char>(cell->character) == CloseMark()) return;
    cell->attribute = static_cast<std::uint8_t>(attr);
  }
}

std::optional<std::uint16_t> FindLinkMark(std::uint16_t start, std::uint16_t count, bool backward,
                                          platform::FixedText<78>& text) {
  const std::uint32_t cells = count == 0 ? 1 : count;
  for (std::uint32_t i = 0; i < cells; ++i) {
    // Ends a backward scan before the unsigned subtraction would wrap: from offset 4 it looks at
    // 4, 2 and 0.
    if (backward && i * kCellBytes > start) break;
    const std::uint32_t at = backward ? start - i * kCellBytes : start + i * kCellBytes;
    const MemvVars::Cell* cell = CellAt(at);
    if (cell == nullptr) break;
    if (static_cast<char>(cell->character) == OpenMark()) {
      // The caller's text is written only on a hit; a search that fails leaves it as it was.
      ReadLinkText(at, text);
      return static_cast<std::uint16_t>(at);
    }
  }
  return std::nullopt;
}

void SelectLink(bool backward) {
  if (chapter.kind != DocFormat::kTextChapter) return;
  platform::FixedText<kLinkTextRoom> text;
  std::optional<std::uint16_t> found;
  if (lineStore.linkRow != 0) found = SearchFromSelection(backward, text);
  // When the window holds a single link, this second search finds that same link and selects it
  // again.
  if (!found) found = SearchWholeWindow(backward, text);
  if (!found) {
    ClearSelection();
  } else {
    const std::uint16_t p = *found;
    lineStore.targetName = text.view().substr(0, kTargetNameRoom);
    // Offset 272 gives row 272 / 264 + 1 = 2 and column 8 / 2 + 1 = 5.
    lineStore.linkRow = static_cast<std::uint16_t>(p / kRowBytes + 1);
    lineStore.linkColumn = static_cast<std::uint16_t>((p % kRowBytes) / kCellBytes + 1);
    PaintLink(p, chapter.selectedLinkAttr);
  }
  // Needed even when no link was found, since the search may have repainted the old one and
  // PaintLink changes only the page image.
  if (DisplayAllowed()) Virtual::ShowWindow();
}

void DeselectLink() {
  if (lineStore.linkRow == 0) return;
  // Must come before ClearSelection, which wipes the row and column the offset is made from.
  PaintLink(LinkOffset(lineStore.linkRow, lineStore.linkColumn), chapter.linkAttr);
  ClearSelection();
}

std::string SelectedLinkTarget() {
  const std::optional<std::string> target = HiddenTarget(SelectedRowText());
  // Without a hidden target the link's own text is the name, already cut to kTargetNameRoom by
  // SelectLink.
  return target ? *target : std::string(lineStore.targetName.view());
}

Action FollowLink() {
  if (lineStore.linkRow == 0) return Action::kNone;
  return GoToChapterByName(SelectedLinkTarget(), true);
}

}  // namespace MEMV
