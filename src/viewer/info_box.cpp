// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/info_box.h"

#include <string_view>

#include "console/fonction.h"
#include "console/grafik.h"
#include "document/memv_vars.h"
#include "viewer/counts.h"
#include "viewer/dialog.h"
#include "viewer/memv_more.h"

namespace MEMV {
namespace {

using MemvVars::chapter;

// The box: rows 10..14, columns 3..76.
constexpr Console::Row kBoxRow(10);
constexpr Console::Column kBoxColumn(3);
constexpr Console::Height kBoxHeight(5);
constexpr Console::Width kBoxWidth(74);
using Dialog::kBoxShadow;
using Dialog::kBoxStyle;
using Dialog::kBright;
using Dialog::kDark;

// Plain numbers, turned into the console's row and column types when drawn.
struct Placed {
  std::string_view text;
  int row, column;
};

constexpr Placed kLabels[] = {
    {"Titre  :", 11, 5},         {"Auteur :", 12, 5},    {"Date :", 12, 55},
    {"Nombre de lignes", 13, 5}, {"Imprimable", 13, 29},
};
// Tied to kYesColumn and kNoColumn: from column 45 on, the O falls on column 68 and the N on 72.
// Rewording or moving the text means changing those two as well.
constexpr Placed kQuestion = {"Infos suppl\x82mentaires [O]/[N]", 13, 45};

// The letters inside "[O]" and "[N]".
constexpr int kAnswerRow = 13, kYesColumn = 68, kNoColumn = 72;
constexpr char kYes = 'O', kNo = 'N';

constexpr Console::Row kTitleRow(11);
constexpr Console::Row kAuthorRow(12);
constexpr Console::Row kCountRow(13);
constexpr Console::Column kValueColumn(14);
constexpr Console::Column kDateColumn(64);
constexpr Console::Column kCountColumn(22);
constexpr Console::Column kPrintableColumn(40);
// From column 22 the count ends at 27, short of the "Imprimable" label at 29.
constexpr std::size_t kCountWidth = 6;

void WriteValues() {
  Grafik::WriteString(chapter.title, kTitleRow, kValueColumn, kBright);
  Grafik::WriteString(chapter.author, kAuthorRow, kValueColumn, kBright);
  Grafik::WriteString(chapter.date, kAuthorRow, kDateColumn, kBright);
  // The line count is taken from lineStore, the other values from the chapter's record.
  Grafik::WriteString(FittedCount(MemvVars::lineStore.totalLines, kCountWidth), kCountRow,
                      kCountColumn, kBright);
  Grafik::WriteString(chapter.printable ? "Oui" : "Non", kCountRow, kPrintableColumn, kBright);
}

void DrawBox(bool offersMore) {
  Grafik::DrawFrame(kBoxRow, kBoxColumn, kBoxHeight, kBoxWidth, kBright, kBright, kDark, kBoxStyle,
                    kBoxShadow);
  for (const Placed& label : kLabels)
    Grafik::WriteString(label.text, Console::Row(label.row), Console::Column(label.column), kDark);
  // Without further information to offer, the right part of row 13 stays empty.
  if (offersMore)
    Grafik::WriteString(kQuestion.text, Console::Row(kQuestion.row),
                        Console::Column(kQuestion.column), kDark);
  WriteValues();
}

}  // namespace

bool InfoBox() {
  // Has to outlive the wait for the answer, so it is held in a variable for the whole call.
  const Dialog::SavedScreen saved;
  const bool offersMore = !chapter.extraInfo.empty();
  DrawBox(offersMore);
  // Cleared first, so that a box without the question returns FALSE instead of what an earlier
  // lookup left here.
  MemvVars::chapterFound = false;
  if (offersMore) {
    const char answer = Fonction::AskChoice(kAnswerRow, kYesColumn, kAnswerRow, kNoColumn, kBright,
                                            kDark, kYes, kNo);
    // A small o counts as yes too; any other answer means no.
    MemvVars::chapterFound = Fonction::UpperChar(answer) == kYes;
  } else {
    // Nothing to answer: a key or a click ends the box, and the result stays FALSE.
    Fonction::WaitKeyOrClick();
  }
  return MemvVars::chapterFound;
}

}  // namespace MEMV
