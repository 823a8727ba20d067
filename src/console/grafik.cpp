// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "console/grafik.h"

#include <algorithm>
#include <array>

#include "console/qvideo.h"
#include "console/souris.h"
#include "platform/bios_video.h"
#include "platform/machine.h"

namespace Grafik {
namespace {

namespace bios = platform::bios;

// Puts strings, character runs and framed boxes on text page 0 by placing the BIOS cursor and
// writing at it. A frame is built from short WriteCharRepeat calls, while its shadow goes through
// Qvideo::SetCellAttribute, which recolours cells and keeps their characters. The writes sit
// inside a SOURIS hide and restore pair, and new code that touches the screen needs the same pair.
// The drawing functions turn the cursor off and leave it off, so a caller that wants it back must
// set its shape again.
constexpr std::uint8_t kPage = 0;
constexpr std::uint8_t kBlank = ' ';

// The eight characters of a frame style, in table order.
struct FrameChars {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right;
};

constexpr std::array<FrameChars, 8> kStyles = {{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},
    {0xDA, 0xB7, 0xD4, 0xBC, 0xC4, 0xCD, 0xB3, 0xBA},
    {0xC9, 0xB8, 0xD3, 0xD9, 0xCD, 0xC4, 0xBA, 0xB3},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},
    {0xDB, 0xDB, 0xDF, 0xDF, 0xDB, 0xDF, 0xDB, 0xDB},
    {0xDC, 0xDC, 0xDF, 0xDF, 0xC4, 0xDF, 0xDB, 0xDB},
}};
constexpr FrameChars kInvisibleFrame = {kBlank, kBlank, kBlank, kBlank,
                                        kBlank, kBlank, kBlank, kBlank};

// Keeps Box.h at 1 or more, which the row loop of OpenFromMiddle needs in order to end.
constexpr int kMinSide = 2;
// A box reaching these sums runs off the screen.
constexpr int kColumnLimit = platform::kColumns + 2;
constexpr int kRowLimit = platform::kRows + 2;

// 1-based to 0-based; 0 stays 0.
int ZeroBased(int coordinate) {
  return coordinate > 0 ? coordinate - 1 : 0;
}

std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value);
}

const FrameChars& StyleChars(int style) {
  // Styles count from 1, so style 1 is entry 0. Zero, a negative number or 9 gives the blank
  // frame, which still paints the box's attributes.
  if (style < 1 || style > static_cast<int>(kStyles.size())) return kInvisibleFrame;
  return kStyles[static_cast<std::size_t>(style - 1)];
}

// w and h are one less than the size in cells: they are the distance from the first column or row
// to the last. A box 10 wide at column 5 has w = 9 and its right side at column 14.
struct Box {
  int row, column, w, h;
  std::uint8_t attrTopLeft, attrInside, attrBottomRight;
};

// count characters from (row, column).
void Repeat(std::uint8_t character, int row, int column, std::uint8_t attr, int count) {
  WriteCharRepeat(character, Console::Row(row), Console::Column(column), attr, count);
}

void DrawSideRow(const Box& box, const FrameChars& chars, int row) {
  Repeat(chars.left, row, box.column, box.attrTopLeft, 1);
  // The inside is w - 1 cells: with w = 9 at column 5, the 8 cells from 6 to 13. A box 2 wide has
  // none and passes a count of 0.
  Repeat(kBlank, row, box.column + 1, box.attrInside, box.w - 1);
  Repeat(chars.right, row, box.column + box.w, box.attrBottomRight, 1);
}

void DrawEdge(const Box& box, int row, std::uint8_t first, std::uint8_t middle, std::uint8_t last,
              std::uint8_t attr) {
  Repeat(first, row, box.column, attr, 1);
  Repeat(middle, row, box.column + 1, attr, box.w - 1);
  Repeat(last, row, box.column + box.w, attr, 1);
}

void Shade(int row, int column) {
  // A box that ends in the last column has its shadow one column further, off the screen, so that
  // part is dropped.
  if (column <= platform::kColumns) {
    Qvideo::SetCellAttribute(kShadowAttr, Console::Column(column), Console::Row(row));
  }
}

// Rows are drawn in pairs spreading from the middle one, so the box opens
// vertically from its centre.
void OpenFromMiddle(const Box& box, const FrameChars& chars, bool shadow) {
  const int shadowColumn = box.column + box.w + 1;
  int up = box.row + box.h / 2;
  int down = up;
  // With row 5 and h = 5, down takes 7, 8, 9 and stops at 10, the bottom edge, while up takes 7,
  // 6, 6. The test is an inequality, so down has to start above the bottom edge.
  do {
    DrawSideRow(box, chars, down);
    DrawSideRow(box, chars, up);
    if (shadow) {
      Shade(down, shadowColumn);
      Shade(up, shadowColumn);
    }
    // The upper half can be one row shorter than the lower, so up waits on the first inside row
    // and redraws it rather than climbing onto the top edge.
    if (up != box.row + 1) --up;
    ++down;
  } while (down != box.row + box.h);
}

void ShadeBelow(const Box& box) {
  const int bottom = box.row + box.h;
  Shade(bottom, box.column + box.w + 1);
  // A box standing on the last row keeps its shadow at the right but has no row below to shade.
  if (bottom + 1 > platform::kRows) return;
  for (int column = box.column + 1; column <= box.column + box.w + 1; ++column) {
    Shade(bottom + 1, column);
  }
}

}  // namespace

void SetVideoMode(std::uint8_t mode) {
  SOURIS::HidePointerForOutput();
  bios::SetMode(mode);
  SOURIS::RestorePointerAfterOutput();
}

std::uint8_t GetVideoMode() {
  return bios::GetMode().mode;
}

void WriteString(std::string_view text, Console::Row row, Console::Column column,
                 std::uint8_t attr) {
  Qvideo::HideCursor();
  SOURIS::HidePointerForOutput();
  int r = ZeroBased(row.value());
  int c = ZeroBased(column.value());
  // Without a NUL, find returns npos and substr keeps the whole text.
  for (const char ch : text.substr(0, text.find('\0'))) {
    // The BIOS write leaves the cursor where it is, so each character needs its own placement. The
    // column steps on afterwards, and text passing the last column goes on at the first column of
    // the next row.
    bios::SetCursorPosition(kPage, Byte(r), Byte(c));
    if (++c == platform::kColumns) {
      c = 0;
      ++r;
    }
    bios::WriteCharacterAndAttribute(kPage, static_cast<std::uint8_t>(ch), attr, 1);
  }
  SOURIS::RestorePointerAfterOutput();
}

void WriteCharRepeat(std::uint8_t character, Console::Row row, Console::Column column,
                     std::uint8_t attr, int count) {
  Qvideo::HideCursor();
  SOURIS::HidePointerForOutput();
  bios::SetCursorPosition(kPage, Byte(ZeroBased(row.value())), Byte(ZeroBased(column.value())));
  // The count is narrowed to 16 unsigned bits, where -1 would become 65535; zero or less only
  // moves the cursor.
  if (count > 0) {
    bios::WriteCharacterAndAttribute(kPage, character, attr, static_cast<std::uint16_t>(count));
  }
  SOURIS::RestorePointerAfterOutput();
}

void DrawFrame(Console::Row top, Console::Column left, Console::Height rows, Console::Width columns,
               std::uint8_t attrTopLeft, std::uint8_t attrInside, std::uint8_t attrBottomRight,
               int style, int shadow) {
  Qvideo::HideCursor();
  const int row = top.value(), column = left.value();
  const int height = std::max(rows.value(), kMinSide);
  const int width = std::max(columns.value(), kMinSide);
  // The last column is column + width - 1, so the largest sum let through, kColumns + 1, ends
  // exactly in the last column; rows work alike. A box that fails is not clipped but left out
  // whole, with the cursor already hidden.
  if (column + width >= kColumnLimit || row + height >= kRowLimit) return;
  const Box box{row, column, width - 1, height - 1, attrTopLeft, attrInside, attrBottomRight};
  const FrameChars& chars = StyleChars(style);
  const bool shaded = shadow == 1;
  OpenFromMiddle(box, chars, shaded);
  // The edges come after the side rows because a box 2 high has no inside row: the loop then
  // paints its sides on the top row, and this edge covers them.
  DrawEdge(box, row, chars.topLeft, chars.top, chars.topRight, attrTopLeft);
  DrawEdge(box, row + box.h, chars.bottomLeft, chars.bottom, chars.bottomRight, attrBottomRight);
  if (shaded) ShadeBelow(box);
}

}  // namespace Grafik
