// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/dialog.h"

#include "console/fonction.h"
#include "console/grafik.h"
#include "console/souris.h"
#include "document/memv_vars.h"
#include "viewer/memv_more.h"

namespace Dialog {
namespace {

// Four rows from 12 end at 15 and 41 columns from 20 end at 60, so the frame leaves rows 13-14 and
// columns 21-59 for text.
constexpr Console::Row kBoxRow(12);
constexpr Console::Column kBoxColumn(20);
constexpr Console::Height kBoxHeight(4);
constexpr Console::Width kBoxWidth(41);
// The pointer's cells: the two text rows, inside the frame.
constexpr CellRange kBoxText = {kQuestionRow, kAnswerRow, 21, 59};

// Saves are nested this deep; the outermost one uses the shared buffer.
int saveDepth = 0;

// Cells count from 1 and mouse units from 0: cell 1 gives 0, cell 21 gives 20 * kCellUnits.
std::int16_t Units(int cell) {
  return static_cast<std::int16_t>((cell - 1) * SOURIS::kCellUnits);
}

}  // namespace

SavedScreen::SavedScreen() {
  // The test reads the depth before this guard is counted, so the outermost one sees 0 and leaves
  // own_ null. This must come before Image(), which picks the buffer by own_.
  if (saveDepth++ > 0) own_ = std::make_unique<Qvideo::ScreenImage>();
  MemvMore::PushCursor();
  Qvideo::SaveScreen(Image());
}

// Nested guards must end innermost first, or an older screen would be overwritten by a later one.
SavedScreen::~SavedScreen() {
  Qvideo::RestoreScreen(Image());
  MemvMore::PopCursor();
  --saveDepth;
}

Qvideo::ScreenImage& SavedScreen::Image() {
  return own_ ? *own_ : MemvVars::SavedScreen();
}

void ConfineMouse(const CellRange& cells) {
  if (!SOURIS::MousePresent) return;
  SOURIS::SetMouseXRange(Units(cells.firstColumn), Units(cells.lastColumn));
  SOURIS::SetMouseYRange(Units(cells.firstRow), Units(cells.lastRow));
}

void FreeMouse() {
  if (!SOURIS::MousePresent) return;
  SOURIS::SetMouseXRange(0, SOURIS::kMaxX);
  SOURIS::SetMouseYRange(0, SOURIS::kMaxY);
}

// Saves nothing itself: the caller holds a SavedScreen around the call, as OfferWholeDocument
// does.
char AskTwoAnswers(const TwoAnswerBox& box) {
  Grafik::DrawFrame(kBoxRow, kBoxColumn, kBoxHeight, kBoxWidth, kBright, kDark, kDark, kBoxStyle,
                    kBoxShadow);
  Grafik::WriteString(box.question, Console::Row(kQuestionRow), Console::Column(box.questionColumn),
                      kBright);
  Grafik::WriteString(box.answers, Console::Row(kAnswerRow), Console::Column(box.answersColumn),
                      kDark);
  // Repaints just the letter's cell, so it has to follow the dark answers line.
  if (box.brightSecond) {
    Grafik::WriteString(std::string_view(&box.second.letter, 1), Console::Row(kAnswerRow),
                        Console::Column(box.second.column), kBright);
  }
  ConfineMouse(kBoxText);
  return Fonction::AskChoice(kAnswerRow, box.first.column, kAnswerRow, box.second.column, kBright,
                             kDark, box.first.letter, box.second.letter);
}

}  // namespace Dialog
