// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/history_list.h"

#include <string>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "document/memv_vars.h"
#include "platform/keys.h"
#include "viewer/dialog.h"
#include "viewer/input.h"
#include "viewer/list_typing.h"
#include "viewer/memv_more.h"

namespace MEMV {
namespace {

using MemvVars::listRow;

// The window: rows 4..22, columns 30..55, a bright edge with a shadow.
constexpr Console::Row kFrameRow(4);
constexpr Console::Column kFrameColumn(30);
constexpr Console::Height kFrameHeight(19);
constexpr Console::Width kFrameWidth(26);
constexpr std::uint8_t kFrameBright = 0x7F;
constexpr std::uint8_t kFrameDark = 0x70;
constexpr int kFrameStyle = 1, kFrameShadow = 1;

// The title bar (row 5) and the key legend (row 21): white on black across
// the inside.
constexpr Console::Row kTitleRow(5);
constexpr Console::Row kLegendRow(21);
constexpr int kInsideWidth = 24;  // columns 31..54
constexpr Console::Column kInsideColumn(31);
constexpr Console::Column kTitleColumn(32);
constexpr Console::Column kLegendColumn(34);
constexpr std::uint8_t kBarAttr = 0x0F;
// The mouse finds these keys by column, through kPromptHits in input.cpp. From column 34 on, [Esc]
// covers 34..38, the four arrows stand at 40, 42, 44 and 46, and the Enter key covers 48..52.
// Text, row and column have to change together with that table.
constexpr std::string_view kLegend =
    "[Esc] \x1E \x18 \x19 \x1F "
    "[<\xC4\xD9]";
static_assert(kLegend.size() == 19);

constexpr std::uint8_t kMarkerAttr = 0x7F;
constexpr int kListRows = kListLastRow - kListFirstRow + 1;

// PgUp and PgDn are this many single steps.
constexpr int kPageSteps = 29;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;

constexpr std::string_view kHistoryTitle = "      Historique       ";
static_assert(kHistoryTitle.size() == kListTitleLength);

MemvVars::Cardinal Row(int row) {
  return static_cast<MemvVars::Cardinal>(row);
}

// One step towards the end: at the bottom row the list scrolls up.
bool StepDown(ListEntries& entries, std::uint32_t& c) {
  // Entry c stands on row listRow before and after a step; JumpInList works out the page shown
  // from that pair. At the bottom row c alone changes, as the text moves instead of the marker.
  if (c >= entries.Count()) return false;
  ++c;
  if (listRow == kListLastRow) {
    Qvideo::ScrollUp(1, Console::Width(kInsideWidth), Console::Height(kListRows),
                     Console::Column(kListMarkColumn), Console::Row(kListFirstRow));
    entries.Draw(c, kListLastRow);
  } else {
    ++listRow;
  }
  return true;
}

// One step towards the start: at the top row the list scrolls down.
bool StepUp(ListEntries& entries, std::uint32_t& c) {
  if (c <= 1) return false;
  --c;
  if (listRow == kListFirstRow) {
    Qvideo::ScrollDown(1, Console::Width(kInsideWidth), Console::Height(kListRows),
                       Console::Column(kListMarkColumn), Console::Row(kListFirstRow));
    entries.Draw(c, kListFirstRow);
  } else {
    --listRow;
  }
  return true;
}

// Rows 6..20: the entries from the first given on, blanks below the last.
void DrawListPageFrom(ListEntries& entries, std::uint32_t first) {
  const std::uint32_t n = entries.Count();
  for (int i = 0; i < kListRows; ++i) {
    const int row = kListFirstRow + i;
    const std::uint32_t k = first + static_cast<std::uint32_t>(i);
    if (k <= n) {
      entries.Draw(k, row);
    } else {
      entries.Blank(row);
    }
  }
}

// Stops early at the first step refused, at either end of the list. On a long list, PgDn from
// entry 1 on row 6 takes 14 steps to reach row 20 and scrolls for the other 15, which leaves entry
// 30 marked and 16..30 shown.
void Steps(ListEntries& entries, std::uint32_t& c, int count,
           bool (*step)(ListEntries&, std::uint32_t&)) {
  for (int s = 0; s < count && step(entries, c); ++s) {
  }
}

// The last entry alone at the top of an otherwise empty list.
void ShowLast(ListEntries& entries, std::uint32_t& c) {
  const std::uint32_t n = entries.Count();
  // Entries count from 1, so there is no entry 0 to draw; c keeps its value.
  if (n == 0) {
    DrawFirstListPage(entries);
    return;
  }
  entries.Draw(n, kListFirstRow);
  for (int row = kListFirstRow + 1; row <= kListLastRow; ++row)
    entries.Blank(row);
  // With the marker on the top row, a following Up scrolls the entry before the last in above it.
  c = n;
}

// Home and End redraw the list and go on to the line that puts the marker on the top row. The
// stepping keys return before it, because their steps have already kept listRow in line with c.
void Move(ListEntries& entries, std::uint8_t scan, std::uint32_t& c) {
  switch (scan) {
    case platform::kScanHome:
      DrawFirstListPage(entries);
      c = 1;
      break;
    case platform::kScanEnd:
      ShowLast(entries, c);
      break;
    case platform::kScanDown:
      Steps(entries, c, 1, StepDown);
      return;
    case platform::kScanPgDn:
      Steps(entries, c, kPageSteps, StepDown);
      return;
    case platform::kScanUp:
      Steps(entries, c, 1, StepUp);
      return;
    case platform::kScanPgUp:
      Steps(entries, c, kPageSteps, StepUp);
      return;
    default:
      return;
  }
  listRow = Row(kListFirstRow);
}

// Has to name the same scan codes as Move. It is asked before the marker is wiped, so that another
// key leaves the screen alone.
bool IsMove(std::uint8_t scan) {
  switch (scan) {
    case platform::kScanHome:
    case platform::kScanUp:
    case platform::kScanPgUp:
    case platform::kScanEnd:
    case platform::kScanDown:
    case platform::kScanPgDn:
      return true;
    default:
      return false;
  }
}

// Events until Enter on an entry or Esc; c is the entry under the marker.
std::optional<std::uint32_t> ReadChoice(ListEntries& entries, std::uint32_t c) {
  // Lives across the events of one window, so that Take can build on the keys typed before.
  ListTyping typing;
  for (;;) {
    // On an empty list c is still 1, an entry that does not exist.
    if (entries.Count() > 0) entries.Marked(c);
    // Makes GetEvent read clicks on the key legend instead of links, and turn a wheel notch into
    // one entry instead of three lines. Set again for each event; ReadCommandKey clears it for the
    // page.
    MemvVars::listMode = true;
    std::uint8_t extended = 0, code = 0;
    GetEvent(extended, code);
    // Asked before the moves, so a list may claim even an arrow key to leave by.
    if (extended != 0 && entries.Leaves(code)) {
      return std::nullopt;
    } else if (extended != 0) {
      MoveInList(entries, code, c);
    } else if (code == kEnter && entries.Count() > 0) {
      return c;
    } else if (code == kEsc) {
      return std::nullopt;
    } else if (const std::optional<std::uint32_t> typed = typing.Take(entries, code)) {
      JumpInList(entries, *typed, c);
    }
  }
}

class HistoryEntries final : public ListEntries {
 public:
  // history is read from index 1, so k serves as its index unchanged and the newest page is entry
  // historyCount.
  std::uint32_t Count() const override { return MemvVars::historyCount; }
  void Draw(std::uint32_t k, int row) override {
    WriteListEntry(row, MemvVars::history[k].chapterName);
  }
  std::string Text(std::uint32_t k) const override {
    return std::string(MemvVars::history[k].chapterName);
  }
};

}  // namespace

// Clears the 20 columns of an entry. A list that draws with WriteListRow, which fills 23, has to
// override this or its last three columns would stay on screen.
void ListEntries::Blank(int row) {
  WriteListEntry(row, {});
}

void DrawListFrame(std::string_view title) {
  Grafik::DrawFrame(kFrameRow, kFrameColumn, kFrameHeight, kFrameWidth, kFrameBright, kFrameBright,
                    kFrameDark, kFrameStyle, kFrameShadow);
  Grafik::WriteCharRepeat(' ', kTitleRow, kInsideColumn, kBarAttr, kInsideWidth);
  Grafik::WriteString(title.substr(0, kListTitleLength), kTitleRow, kTitleColumn, kBarAttr);
  Grafik::WriteCharRepeat(' ', kLegendRow, kInsideColumn, kBarAttr, kInsideWidth);
  Grafik::WriteString(kLegend, kLegendRow, kLegendColumn, kBarAttr);
}

// Goes by listRow, not by an entry, so the old marker has to be wiped before listRow changes.
void MarkListRow(char c) {
  Grafik::WriteString(std::string_view(&c, 1), Console::Row(listRow),
                      Console::Column(kListMarkColumn), kMarkerAttr);
}

void WriteListEntry(int row, std::string_view text) {
  // Without a NUL, find gives npos and the whole text is taken. The resize then cuts or pads it to
  // 20, and the padding covers a longer entry drawn there before.
  std::string field(text.substr(0, std::min(text.find('\0'), text.size())));
  field.resize(kListTextWidth, ' ');
  Grafik::WriteString(field, Console::Row(row), Console::Column(kListTextColumn), kListEntryAttr);
}

void WriteListRow(int row, std::string_view text, std::uint8_t attr) {
  std::string field(text);
  // 23 columns, 32..54: the inside of the frame less the marker's column. A NUL does not end the
  // text here, unlike in WriteListEntry.
  field.resize(kInsideWidth - 1, ' ');
  Grafik::WriteString(field, Console::Row(row), Console::Column(kListTextColumn), attr);
}

void DrawFirstListPage(ListEntries& entries) {
  DrawListPageFrom(entries, 1);
}

void JumpInList(ListEntries& entries, std::uint32_t k, std::uint32_t& c) {
  MarkListRow(kListNoMarker);
  // With c 10 on row 12 the page starts at entry 4 and holds 4..18. Entry 9 then only moves the
  // marker, to row 11, while entry 30 redraws the list from 30 on with the marker on row 6. k has
  // to be an existing entry.
  const std::uint32_t shownFirst = c - static_cast<std::uint32_t>(listRow - kListFirstRow);
  if (k >= shownFirst && k < shownFirst + kListRows) {
    listRow = Row(kListFirstRow + static_cast<int>(k - shownFirst));
  } else {
    DrawListPageFrom(entries, k);
    listRow = Row(kListFirstRow);
  }
  c = k;
  MarkListRow(kListMarker);
}

bool MoveInList(ListEntries& entries, std::uint8_t scan, std::uint32_t& c) {
  if (!IsMove(scan)) return false;
  // Before the move, since the scrolled area includes the marker's column and would carry the old
  // marker along.
  MarkListRow(kListNoMarker);
  Move(entries, scan, c);
  MarkListRow(kListMarker);
  return true;
}

std::optional<std::uint32_t> ChooseFromList(std::string_view title, ListEntries& entries,
                                            std::uint32_t start) {
  // A named object, so that it lasts until the choice is made.
  const Dialog::SavedScreen saved;
  DrawListFrame(title);
  DrawFirstListPage(entries);
  listRow = Row(kListFirstRow);
  MarkListRow(kListMarker);
  std::uint32_t c = 1;
  // A start of 0, or one past the end, stays on entry 1. Start 8 is on the first page already, so
  // the marker just goes to row 13.
  if (start > 1 && start <= entries.Count()) JumpInList(entries, start, c);
  return ReadChoice(entries, c);
}

bool HistoryList() {
  HistoryEntries entries;
  const std::optional<std::uint32_t> chosen = ChooseFromList(kHistoryTitle, entries);
  if (!chosen) return false;
  // Choosing entry 3 of 7 leaves a count of 3: the chosen page becomes the newest and 4..7 drop
  // out of the list. The cast loses nothing, as the choice is at most the old count.
  MemvVars::historyCount = static_cast<MemvVars::Cardinal>(*chosen);
  return true;
}

}  // namespace MEMV
