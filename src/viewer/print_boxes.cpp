// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/print_boxes.h"

#include <algorithm>

#include "console/grafik.h"
#include "console/saisie.h"
#include "console/souris.h"
#include "viewer/dialog.h"

namespace PrintBoxes {
namespace {

using Dialog::kBoxShadow;
using Dialog::kBoxStyle;
using Dialog::kBright;
using Dialog::kDark;

// The file-name box: a black band for the title, a yellow-on-black field.
constexpr std::uint8_t kBandAttr = 0x00;
constexpr std::uint8_t kTitleAttr = 0x0F;
constexpr std::uint8_t kFieldBackgroundAttr = 0x0E;
constexpr std::uint8_t kFieldAttr = 0x0F;
constexpr Console::Height kNameBoxHeight(5);
constexpr char kUpperCaseMode = 'A';
constexpr std::string_view kEditingKeys[] = {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"};

// The progress box: rows 14..18, columns 8..71; the scale on row 17.
constexpr Console::Row kProgressRow(14);
// The frame takes columns 8..71, the title band 9..70 and the band under the scale 11..68, so both
// bands stay inside the frame.
constexpr Console::Column kProgressColumn(8);
constexpr Console::Height kProgressHeight(5);
constexpr Console::Width kProgressWidth(64);
constexpr int kProgressTitleWidth = 62;
constexpr Console::Row kProgressTitleRow(15);
constexpr Console::Column kProgressTitleColumn(9);
constexpr int kProgressCentre = 40;
constexpr int kScaleBandWidth = 58;
constexpr Console::Row kScaleRow(17);
constexpr Console::Column kScaleBandColumn(11);
constexpr Console::Column kScaleColumn(12);
constexpr std::uint8_t kProgressAttr = 0x0F;
constexpr std::string_view kScale =
    "0%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "25%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "50%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "75%\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "100%";
// The bar is drawn over the scale, so their columns must agree. The scale fills columns 12..67 and
// the bar at most 14..63: a full bar covers the middle labels but leaves 0% on its left and 100%
// on its right.
static_assert(kScale.size() == 56);
constexpr Console::Column kBarColumn(14);
constexpr std::uint32_t kBarCells = 50;
constexpr std::uint8_t kBarCharacter = 0xB0;  // light shade
constexpr std::uint32_t kPercent = 100;

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

// row is the title's row: the frame starts one row above it and ends three below. For width 30 and
// centre 40 the frame takes columns 23..56, the title band 24..55 and the field 25..54.
void DrawNameBox(std::string_view title, int width, int row, int centreColumn) {
  const int left = centreColumn - (width / 2 + 2);
  Grafik::DrawFrame(Console::Row(row - 1), Console::Column(left), kNameBoxHeight,
                    Console::Width(width + 4), kBright, kDark, kDark, kBoxStyle, kBoxShadow);
  Grafik::WriteCharRepeat(' ', Console::Row(row), Console::Column(left + 1), kBandAttr, width + 2);
  Grafik::WriteString(title, Console::Row(row), Console::Column(centreColumn - Length(title) / 2),
                      kTitleAttr);
  Grafik::WriteCharRepeat(' ', Console::Row(row + 2), Console::Column(centreColumn - width / 2),
                          kFieldBackgroundAttr, width);
}

}  // namespace

void AskText(std::string_view title, int width, int row, int centreColumn, char mode,
             std::string_view initial, Saisie::FieldText& result, std::uint8_t& exitKey,
             Saisie::InitialText initialText) {
  SOURIS::SetPointerVisible(false);
  // The key set belongs to the whole program, so it is saved before all keys are disabled and the
  // editing keys enabled one by one. Any new way out of this function has to restore the keys and
  // show the pointer again.
  Saisie::SaveKeySet();
  DrawNameBox(title, width, row, centreColumn);
  Saisie::DisableAllKeys();
  for (std::string_view key : kEditingKeys)
    Saisie::EnableKey(key);
  // The box has a single field; EditField needs a variable for its number, and its value is not
  // read afterwards.
  int field = 1;
  // Row, column and width must match the field DrawNameBox has just painted, or the text would be
  // typed beside it.
  Saisie::EditField({.width = Console::Width(width),
                     .row = Console::Row(row + 2),
                     .column = Console::Column(centreColumn - width / 2),
                     .attr = kFieldAttr,
                     .initial = initial,
                     .mode = mode,
                     .initialText = initialText},
                    result, field, exitKey);
  Saisie::RestoreKeySet();
  SOURIS::SetPointerVisible(true);
}

void AskFileName(std::string_view title, int width, int row, int centreColumn,
                 MemvVars::HostPath& text, std::uint8_t& exitKey) {
  // text serves as the initial value during the edit, so the typed name goes into a field of its
  // own and replaces text only once EditField is done.
  Saisie::FieldText result;
  AskText(title, width, row, centreColumn, kUpperCaseMode, text, result, exitKey);
  text = result.view();
}

void ShowProgressBox(std::string_view title) {
  Grafik::DrawFrame(kProgressRow, kProgressColumn, kProgressHeight, kProgressWidth, kBright, kDark,
                    kDark, kBoxStyle, kBoxShadow);
  Grafik::WriteCharRepeat(' ', kProgressTitleRow, kProgressTitleColumn, kProgressAttr,
                          kProgressTitleWidth);
  // Half the title lies left of the centre: a title of 39 characters starts at column 40 - 19 =
  // 21.
  Grafik::WriteString(title, kProgressTitleRow,
                      Console::Column(kProgressCentre - Length(title) / 2), kProgressAttr);
  Grafik::WriteCharRepeat(' ', kScaleRow, kScaleBandColumn, kProgressAttr, kScaleBandWidth);
  Grafik::WriteString(kScale, kScaleRow, kScaleColumn, kProgressAttr);
}

// Needs the box from ShowProgressBox on the screen. The bar is painted from its first cell on
// every call and nothing is erased, so a smaller done does not shorten it; a new print draws the
// box again.
void ShowProgress(std::uint32_t done, std::uint32_t total) {
  if (total == 0) return;
  // One cell stands for two percent, rounded down: 30 of 120 is 25 percent and gives 12 cells,
  // columns 14..25. Below two percent there is no cell to paint, and a done above total stops at
  // 50 cells.
  const std::uint32_t cells = std::min(done * kPercent / total / 2, kBarCells);
  if (cells == 0) return;
  Grafik::WriteCharRepeat(kBarCharacter, kScaleRow, kBarColumn, kProgressAttr,
                          static_cast<int>(cells));
}

}  // namespace PrintBoxes
