// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "script/trust.h"

#include <algorithm>

#include "console/fonction.h"
#include "console/grafik.h"
#include "viewer/dialog.h"

namespace Trust {
namespace {

bool trusted = true;

// The question box, in the style of the reader's dialogs, but taller and wider
// than the two-answer box: it shows a script line or a path on two rows.
constexpr int kBoxRow = 9, kBoxColumn = 10, kBoxHeight = 7, kBoxWidth = 60;
constexpr int kQuestionRow = 10, kTextRow = 11, kAnswerRow = 14, kTextColumn = 12;
constexpr std::size_t kTextRows = 2;
constexpr std::size_t kRowRoom = 56;
constexpr int kAnswersColumn = 31, kYesColumn = 32, kNoColumn = 44;
// The pointer's cells: the rows inside the frame.
constexpr Dialog::CellRange kInsideCells = {kQuestionRow, kAnswerRow, kBoxColumn + 1,
                                            kBoxColumn + kBoxWidth - 2};
constexpr std::string_view kRunQuestion = "Ce document veut lancer :";
constexpr std::string_view kWriteQuestion =
    "Ce document veut \x82"
    "crire dans :";
constexpr std::string_view kAnswers = "[O]ui       [N]on";
constexpr std::string_view kCutMark = "...";
constexpr char kYes = 'O', kNo = 'N';

enum class Cut { kEnd, kStart };

// The text on the box's rows: what does not fit is cut at its end, or for a
// path at its start (the file's name is what matters), marked with "...".
void WriteText(std::string_view text, Cut cut) {
  constexpr std::size_t kRoom = kTextRows * kRowRoom;
  std::string shown(text);
  if (shown.size() > kRoom) {
    shown = cut == Cut::kEnd
                ? std::string(text.substr(0, kRoom))
                : std::string(kCutMark) +
                      std::string(text.substr(text.size() - (kRoom - kCutMark.size())));
  }
  for (std::size_t row = 0; row * kRowRoom < shown.size(); ++row) {
    Grafik::WriteString(std::string_view(shown).substr(row * kRowRoom, kRowRoom),
                        kTextRow + static_cast<int>(row), kTextColumn, Dialog::kDark);
  }
}

// Anything but O, an extended key or a right click among them, is a refusal.
bool Ask(std::string_view question, std::string_view text, Cut cut) {
  if (trusted) return true;
  const Dialog::SavedScreen saved;
  Grafik::DrawFrame(kBoxRow, kBoxColumn, kBoxHeight, kBoxWidth, Dialog::kBright, Dialog::kDark,
                    Dialog::kDark, Dialog::kBoxStyle, Dialog::kBoxShadow);
  Grafik::WriteString(question, kQuestionRow, kTextColumn, Dialog::kBright);
  WriteText(text, cut);
  Grafik::WriteString(kAnswers, kAnswerRow, kAnswersColumn, Dialog::kDark);
  Grafik::WriteString("N", kAnswerRow, kNoColumn, Dialog::kBright);  // the default answer
  Dialog::ConfineMouse(kInsideCells);
  const char answer = Fonction::AskChoice(kAnswerRow, kYesColumn, kAnswerRow, kNoColumn,
                                          Dialog::kBright, Dialog::kDark, kYes, kNo);
  Dialog::FreeMouse();
  return answer == kYes;
}

}  // namespace

void SetTrusted(bool trust) {
  trusted = trust;
}

bool Trusted() {
  return trusted;
}

bool MayRun(std::string_view line) {
  return Ask(kRunQuestion, line, Cut::kEnd);
}

bool MayWrite(std::string_view fullPath) {
  return Ask(kWriteQuestion, fullPath, Cut::kStart);
}

}  // namespace Trust
