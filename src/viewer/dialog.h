// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The pieces dialogs are made of: the saved screen they are drawn over, the
// framed box with two answers, and the mouse kept on the cells they answer on.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/qvideo.h"

namespace Dialog {

// The frame every box is drawn with: a single line and a shadow.
inline constexpr int kBoxStyle = 1, kBoxShadow = 1;
inline constexpr std::uint8_t kBright = 0x7F;
inline constexpr std::uint8_t kDark = 0x70;

// Pushes the cursor and saves the screen on entry, puts both back on exit.
// The first guard saves into the one shared buffer; a guard made while another
// lives keeps a copy of its own, so that the outer save is never overwritten.
class SavedScreen {
 public:
  SavedScreen();
  ~SavedScreen();
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  Qvideo::ScreenImage& Image();

  std::unique_ptr<Qvideo::ScreenImage> own_;
};

// Cells of the screen, rows and columns from 1.
struct CellRange {
  int firstRow, lastRow, firstColumn, lastColumn;
};
// The pointer stays on these cells, or anywhere on the screen again.
void ConfineMouse(const CellRange& cells);
void FreeMouse();

struct AnswerCell {
  int column;
  char letter;
};

// A question over two answers in the box on rows 12-15, columns 20-60, the
// pointer kept on its two text rows while it is asked.
struct TwoAnswerBox {
  std::string_view question;
  int questionColumn;
  std::string_view answers;
  int answersColumn;
  AnswerCell first, second;
  // The second answer, the default, shown bright before one is chosen.
  bool brightSecond = false;
};

inline constexpr int kQuestionRow = 13, kAnswerRow = 14;

// The letter typed or clicked (see Fonction::AskChoice). The box stays on the
// screen and the pointer on its rows until FreeMouse.
char AskTwoAnswers(const TwoAnswerBox& box);

}  // namespace Dialog
