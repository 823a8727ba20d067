// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/memv_more.h"

#include <string>

#include "console/fonction.h"
#include "console/grafik.h"
#include "console/qvideo.h"
#include "document/memv_vars.h"
#include "platform/keys.h"
#include "viewer/dialog.h"
#include "viewer/display_gate.h"

namespace MemvMore {
namespace {

using MemvVars::view;

// Black on grey; the group labels bright.
constexpr std::uint8_t kBarAttr = 0x70;
constexpr std::uint8_t kBarLabelAttr = 0x7F;

constexpr std::string_view kBar =
    " Home\xB3"
    "Fin\xB3\x1E\xB3\x1F\xB3\x18\xB3\x19\xB3 \xB3 \xDB Boutons\xB3Tab+\xB3Tab-\xB3"
    "<\xC4\xD9\xB3"
    "Esc\xB3^PgDn\xDB Sommaire\xB3^Home\xDB Aide F1 ";
// One character fills one column, so the columns in kBarOverlays and kBarHits count into this text
// from 1: "Boutons" starts at index 23, hence column 24. Changing the text shifts both tables.
static_assert(kBar.size() == 80);

struct BarText {
  std::string_view text;
  int column;
  std::uint8_t attr;
};

// Written over the bar: the two sideways arrows into their blank columns,
// then the group labels in bright.
constexpr BarText kBarOverlays[] = {
    {"\x1B", 19, kBarAttr},          {"\x1A", 21, kBarAttr},      {"Boutons", 24, kBarLabelAttr},
    {"Sommaire", 57, kBarLabelAttr}, {"Aide", 73, kBarLabelAttr},
};

// Columns first to last, both included, act as one button.
struct BarHit {
  int first, last;
  BarKey key;
};

// Separators and the labels "Boutons" and "Sommaire" lie in no range, but "Aide" is part of the F1
// button. Rows with true carry a scan code, those with false a character; only the four arrows
// repeat.
constexpr BarHit kBarHits[] = {
    {1, 5, {true, platform::kScanHome, AfterBarClick::kRelease}},
    {7, 9, {true, platform::kScanEnd, AfterBarClick::kRelease}},
    {11, 11, {true, platform::kScanPgUp, AfterBarClick::kRelease}},
    {13, 13, {true, platform::kScanPgDn, AfterBarClick::kRelease}},
    {15, 15, {true, platform::kScanUp, AfterBarClick::kRepeat}},
    {17, 17, {true, platform::kScanDown, AfterBarClick::kRepeat}},
    {19, 19, {true, platform::kScanLeft, AfterBarClick::kRepeat}},
    {21, 21, {true, platform::kScanRight, AfterBarClick::kRepeat}},
    {32, 35, {false, '\t', AfterBarClick::kRelease}},
    {37, 40, {true, platform::kScanTab, AfterBarClick::kRelease}},
    {42, 44, {false, '\r', AfterBarClick::kRelease}},
    {46, 48, {false, 0x1B, AfterBarClick::kRelease}},
    {50, 54, {true, platform::kScanCtrlPgDn, AfterBarClick::kRelease}},
    {66, 70, {true, platform::kScanCtrlHome, AfterBarClick::kRelease}},
    {72, 80, {true, platform::kScanF1, AfterBarClick::kRelease}},
};

// Frame attributes in black-and-white mode, whatever the chapter says.
constexpr std::uint8_t kMonoFrameTopLeft = 0x0F;
constexpr std::uint8_t kMonoFrameRest = 0x07;

// Message boxes: row 11, three rows high, two columns of margin each side.
constexpr int kBoxRow = 11;
constexpr int kBoxCentre = 40;
// Added to the text length for the whole width, so each side gets two columns, one of them the
// frame.
constexpr int kBoxMargin = 4;
constexpr std::uint8_t kBoxEdgeLight = 0x7F;
constexpr std::uint8_t kBoxInside = 0x70;
constexpr std::uint8_t kMessageAttr = 0x7C;  // red on grey
constexpr std::string_view kEnterSign = "<\xD9";

void ShowMessage(std::string_view text) {
  // Kept signed for the centring. Ten characters give a box 14 wide from column 33 to 46, with the
  // text in 35 to 44, two columns in from either edge.
  const int length = static_cast<int>(text.size());
  Grafik::DrawFrame(Console::Row(kBoxRow), Console::Column(kBoxCentre - (length + kBoxMargin) / 2),
                    Console::Height(3), Console::Width(length + kBoxMargin), kBoxEdgeLight,
                    kBoxInside, kBoxInside, 1, 1);
  Grafik::WriteString(text, Console::Row(kBoxRow + 1), Console::Column(kBoxCentre - length / 2),
                      kMessageAttr);
}

}  // namespace

// The depth goes up before the store, so slot 0 stays unused and depth 0 means empty. At full
// depth the new position overwrites the top slot.
void PushCursor() {
  if (view.cursorDepth < MemvVars::kCursorStackDepth) ++view.cursorDepth;
  Console::Column column(0);
  Console::Row row(0);
  Qvideo::GetCursor(column, row);
  view.cursorCols[view.cursorDepth] = static_cast<MemvVars::Cardinal>(column.value());
  view.cursorRows[view.cursorDepth] = static_cast<MemvVars::Cardinal>(row.value());
}

// Reads the top slot before lowering the depth, the reverse of PushCursor. With nothing saved, the
// cursor stays where it is.
void PopCursor() {
  if (view.cursorDepth == 0) return;
  Qvideo::SetCursor(Console::Column(view.cursorCols[view.cursorDepth]),
                    Console::Row(view.cursorRows[view.cursorDepth]));
  --view.cursorDepth;
}

void DrawStatusBar() {
  if (!MEMV::DisplayAllowed() || !view.statusBar) return;
  Grafik::WriteString(kBar, Console::Row(kBarRow), Console::Column(1), kBarAttr);
  // Has to follow the bar itself, which would otherwise cover the arrows and bright labels.
  for (const BarText& t : kBarOverlays)
    Grafik::WriteString(t.text, Console::Row(kBarRow), Console::Column(t.column), t.attr);
}

void RedrawFrameAndBar() {
  // Leaving before PushCursor keeps pushes and pops paired; any exit added further down must pop
  // first.
  if (!MEMV::DisplayAllowed()) return;
  PushCursor();
  const MemvVars::ChapterRecord& c = MemvVars::chapter;
  // Style 0 means the chapter has no frame; the status bar is drawn all the same.
  if (c.frameStyle != 0) {
    const bool mono = MemvVars::monochrome;
    // Top and bottom both belong to the frame, hence the 1: rows 3 to 23 are 21 high.
    DrawPageFrame(c.frameTop, c.frameLeft, c.frameBottom - c.frameTop + 1,
                  c.frameRight - c.frameLeft + 1,
                  mono ? kMonoFrameTopLeft : static_cast<std::uint8_t>(c.frameAttrTopLeft),
                  mono ? kMonoFrameRest : static_cast<std::uint8_t>(c.textAttr),
                  mono ? kMonoFrameRest : static_cast<std::uint8_t>(c.frameAttrBottomRight),
                  c.frameStyle, c.frameShadow);
  }
  DrawStatusBar();
  PopCursor();
}

void DrawPageFrame(int row, int column, int height, int width, std::uint8_t attrTopLeft,
                   std::uint8_t attrInside, std::uint8_t attrBottomRight, int style, int shadow) {
  Grafik::DrawFrame(Console::Row(row), Console::Column(column), Console::Height(height),
                    Console::Width(width), attrTopLeft, attrInside, attrBottomRight, style, shadow);
}

// Kind 'E' shows the text with an Enter sign and waits for a key or click; 'H' shows it and
// returns at once. Another kind draws nothing. Either case of the letter will do, and the box is
// left on the screen for the caller to deal with.
void MessageBox(char kind, std::string_view text) {
  PushCursor();
  const char upper = Fonction::UpperChar(kind);
  if (upper == 'E') {
    // Cuts the text two characters short of the room, so the sign still fits after a long message.
    std::string shown(text.substr(0, kMessageRoom - kEnterSign.size()));
    shown += kEnterSign;
    ShowMessage(shown);
    Fonction::WaitKeyOrClick();
  } else if (upper == 'H') {
    ShowMessage(text.substr(0, kMessageRoom));
  }
  PopCursor();
}

void ReportInBox(std::string_view text) {
  // Must be a named object made before the box is drawn: it then lives until the function returns,
  // after the reader's key. An unnamed temporary would be gone before MessageBox ran.
  const Dialog::SavedScreen saved;
  MessageBox('E', text);
}

// Column 8 falls within 7 to 9 and gives the End key, while column 10, a separator, gives nothing.
// The row is not tested here, so the caller must know the click was on the bar.
std::optional<BarKey> StatusBarKey(int column) {
  for (const BarHit& hit : kBarHits) {
    if (column >= hit.first && column <= hit.last) return hit.key;
  }
  return std::nullopt;
}

}  // namespace MemvMore
