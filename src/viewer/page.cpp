// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/page.h"

#include <algorithm>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "document/format.h"
#include "document/memv_vars.h"
#include "document/virtual.h"
#include "viewer/counts.h"
#include "viewer/display_gate.h"
#include "viewer/links.h"
#include "viewer/memv_more.h"

namespace MEMV {
namespace {

using MemvVars::chapter;
using MemvVars::lineStore;
using MemvVars::view;

// The counter: six columns for the line, the slash, six for the total, then
// the printable mark.
constexpr std::size_t kNumberWidth = 6;
// Offsets from chapter.counterCol. With the counter at column 60, the line number fills columns
// 60..65, the slash is on 66, the total fills 67..72 and the mark 73..74.
constexpr int kSlashColumn = 6;
constexpr int kTotalColumn = 7;
constexpr int kMarkColumn = 13;
constexpr std::string_view kPrintableMark = " \x9E";
constexpr std::string_view kNotPrintableMark = "  ";

std::uint16_t TextAttr() {
  return chapter.textAttr;
}

// The line the cursor travels with is the state; the hardware cursor only
// follows it (it stays hidden).
void MoveCursorTo(MemvVars::Cardinal column, MemvVars::Cardinal row) {
  Qvideo::SetCursor(Console::Column(column), Console::Row(row));
  lineStore.cursorCol = column;
  lineStore.cursorRow = row;
}

void WriteNumber(std::uint32_t value, int row, int column, std::uint8_t attr) {
  Grafik::WriteString(FittedCount(value, kNumberWidth), Console::Row(row), Console::Column(column),
                      attr);
}

// lineStore.last is an end line without text, so the lowest line the cursor should reach is the
// one before it. A null node and the end line itself count as the end too, which covers an empty
// chapter.
bool AtEnd(const MemvVars::LineNode* node) {
  return node == nullptr || node == lineStore.last || node->next == nullptr ||
         node->next == lineStore.last;
}

// linkRow 0 means that no link is selected. The column and the target name are cleared with it, or
// they would outlive a link that has scrolled out of the window.
void DropLeftLink() {
  if (lineStore.linkRow != 0) return;
  lineStore.linkColumn = 0;
  lineStore.targetName.clear();
}

}  // namespace

bool PageDrawn() {
  return DisplayAllowed() && chapter.kind != DocFormat::kScriptChapter;
}

std::uint16_t WindowRows() {
  return std::min<std::uint16_t>(view.height, MemvVars::kPageRows - 2);
}

void RedrawPage() {
  if (!PageDrawn()) return;
  MemvMore::PushCursor();
  Qvideo::HideCursor();
  // RenderLine is given a row but no node: it works on lineStore.current, so the loop borrows that
  // field and the line number. Both must be back before ShowLineNumber, which shows the cursor's
  // line and not the one below the window.
  MemvVars::LineNode* const keptNode = lineStore.current;
  const std::uint32_t keptNo = lineStore.currentLineNo;
  lineStore.current = lineStore.topNode;
  lineStore.currentLineNo = lineStore.topLine;
  for (std::uint16_t row = 1; row <= WindowRows(); ++row) {
    // Past the last text line current stays where it is, and the rows left over are rendered as
    // empty ones.
    const bool text = lineStore.current != nullptr && lineStore.current != lineStore.last;
    Virtual::RenderLine(row, !text);
    if (text) lineStore.current = lineStore.current->next;
    ++lineStore.currentLineNo;
  }
  lineStore.current = keptNode;
  lineStore.currentLineNo = keptNo;
  // Rendering the rows has painted over the selected link's colour, so it goes on again before the
  // window is shown.
  if (lineStore.linkRow != 0) {
    PaintLink(LinkOffset(lineStore.linkRow, lineStore.linkColumn), chapter.selectedLinkAttr);
  }
  Virtual::ShowWindow();
  ShowLineNumber(lineStore.currentLineNo);
  MemvMore::PopCursor();
  Qvideo::HideCursor();
}

// Goes on until the window has scrolled by one line, not just until the cursor has moved by one.
// With view.bottom 24 and the cursor on row 22, two passes bring it to row 24 and the third
// scrolls: current moves three lines, topLine one. If the text ends first, the cursor stops on the
// last text line and nothing scrolls. Without render the caller must redraw the page; without
// refresh it must show the window and select a link.
void LineDown(bool refresh, bool render) {
  const MemvVars::Cardinal column = lineStore.cursorCol;
  MemvVars::Cardinal row = lineStore.cursorRow;
  Qvideo::HideCursor();
  while (!AtEnd(lineStore.current)) {
    lineStore.current = lineStore.current->next;
    ++lineStore.currentLineNo;
    if (row >= view.bottom) {
      lineStore.topNode = lineStore.topNode->next;
      ++lineStore.topLine;
      if (render) {
        Virtual::ScrollPage(1, TextAttr(), true);
        // Page rows count from 1 at view.top: with top 2 and bottom 24, screen row 24 is page row
        // 23.
        Virtual::RenderLine(static_cast<std::uint16_t>(row - view.top + 1), false);
      }
      if (refresh) Virtual::ShowWindow();
      // The selected link moves up with its text: row 5 becomes 4, while row 1 leaves the window
      // and becomes 0.
      lineStore.linkRow = lineStore.linkRow > 1 ? lineStore.linkRow - 1 : 0;
      break;
    }
    ++row;
  }
  MoveCursorTo(column, row);
  DropLeftLink();
  if (lineStore.linkRow == 0 && refresh) SelectLink(false);
  Qvideo::HideCursor();
}

// The mirror of LineDown: the cursor climbs to view.top first, then the window scrolls back by one
// line. There is no render switch here, so a scroll always renders the new top line.
void LineUp(bool refresh) {
  Qvideo::HideCursor();
  const MemvVars::Cardinal column = lineStore.cursorCol;
  MemvVars::Cardinal row = lineStore.cursorRow;
  while (lineStore.current != nullptr && lineStore.current->previous != nullptr &&
         lineStore.current != lineStore.first) {
    lineStore.current = lineStore.current->previous;
    --lineStore.currentLineNo;
    if (row <= view.top) {
      Virtual::ScrollPage(1, TextAttr(), false);
      // current has already stepped back, so it is both the new top line and the one RenderLine
      // puts on row 1.
      lineStore.topNode = lineStore.current;
      --lineStore.topLine;
      Virtual::RenderLine(1, false);
      if (refresh) Virtual::ShowWindow();
      const bool staysInside = lineStore.linkRow != 0 && lineStore.linkRow < view.height;
      lineStore.linkRow = staysInside ? lineStore.linkRow + 1 : 0;
      break;
    }
    --row;
  }
  MoveCursorTo(column, row);
  DropLeftLink();
  if (lineStore.linkRow == 0 && refresh) SelectLink(true);
  Qvideo::HideCursor();
}

// The first LineDown also takes the cursor to the bottom row; after that a call scrolls one line.
// A window of 23 rows thus moves 23 lines on, or fewer where the text ends. The window is shown
// once, after the loop.
void PageDown() {
  DeselectLink();
  for (MemvVars::Cardinal count = 0; count < WindowRows(); ++count)
    LineDown(false, true);
  Virtual::ShowWindow();
  SelectLink(false);
}

void PageUp() {
  DeselectLink();
  for (MemvVars::Cardinal count = 0; count < WindowRows(); ++count)
    LineUp(false);
  Virtual::ShowWindow();
  SelectLink(false);
}

void GoHome() {
  Qvideo::HideCursor();
  DeselectLink();
  lineStore.currentLineNo = 1;
  lineStore.current = lineStore.first;
  lineStore.topNode = lineStore.first;
  lineStore.topLine = 1;
  MoveCursorTo(view.left, view.top);
  // Pushed only after the cursor has moved, so that the pop brings it back to the home position.
  MemvMore::PushCursor();
  Virtual::ClearPage(TextAttr());
  RedrawPage();
  MemvMore::PopCursor();
  SelectLink(false);
  Qvideo::HideCursor();
}

void GoEnd() {
  Qvideo::HideCursor();
  DeselectLink();
  Virtual::ClearPage(TextAttr());
  do {
    LineDown(false, false);
  } while (!AtEnd(lineStore.current));
  RedrawPage();
  SelectLink(false);
}

void ScrollLeft() {
  if (lineStore.horizontalOffset == 0) return;
  --lineStore.horizontalOffset;
  Virtual::ShowWindow();
}

void ScrollRight() {
  // The offset stops at kPageColumns - view.width, where the right edge of the window meets that
  // of the page.
  if (lineStore.horizontalOffset + view.width >= MemvVars::kPageColumns) return;
  ++lineStore.horizontalOffset;
  Virtual::ShowWindow();
}

void ShowPosition(std::uint32_t current, std::uint32_t total) {
  if (!PageDrawn()) return;
  MemvMore::PushCursor();
  ShowLineNumber(current);
  const int row = chapter.counterRow;
  const int column = chapter.counterCol;
  const auto attr = static_cast<std::uint8_t>(chapter.counterAttr);
  if (row != 0 && total > 0) {
    Grafik::WriteString("/", Console::Row(row), Console::Column(column + kSlashColumn), attr);
    WriteNumber(total, row, column + kTotalColumn, attr);
    Grafik::WriteString(chapter.printable ? kPrintableMark : kNotPrintableMark, Console::Row(row),
                        Console::Column(column + kMarkColumn), attr);
  }
  if (chapter.titleRow > 0) {
    Grafik::WriteString(chapter.title, Console::Row(chapter.titleRow),
                        Console::Column(chapter.titleCol),
                        static_cast<std::uint8_t>(chapter.titleAttr));
  }
  MemvMore::PopCursor();
}

void ShowLineNumber(std::uint32_t current) {
  if (!PageDrawn()) return;
  MemvMore::PushCursor();
  // A counterRow of 0 stands for a chapter without a counter; a line number of 0 is not written
  // either.
  if (chapter.counterRow != 0 && current > 0) {
    WriteNumber(current, chapter.counterRow, chapter.counterCol,
                static_cast<std::uint8_t>(chapter.counterAttr));
  }
  MemvMore::PopCursor();
}

}  // namespace MEMV
