// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The screens the reader's start-up and catalogue should leave, drawn as
// rows of glyphs, and their comparison with the scripted host's screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted_host.h"

namespace shelltest {

// An 80 x 25 screen of glyphs, drawn the way the boxes are laid out.
class Screen {
 public:
  Screen() : cells_(25, std::vector<std::string>(80, " ")) {}

  void Frame(int row, int column, int height, int width) {
    for (int r = row; r < row + height; ++r) {
      for (int c = column; c < column + width; ++c) {
        const bool top = r == row, bottom = r == row + height - 1;
        const bool left = c == column, right = c == column + width - 1;
        std::string g = " ";
        if (top || bottom)
          g = left ? (top ? "┌" : "└") : right ? (top ? "┐" : "┘") : "─";
        else if (left || right)
          g = "│";
        Cell(r, c) = g;
      }
    }
  }

  void Write(int row, int column, const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
      std::size_t n = 1;
      while (i + n < utf8.size() && (utf8[i + n] & 0xC0) == 0x80)
        ++n;
      Cell(row, column++) = utf8.substr(i, n);
      i += n;
    }
  }

  std::string Row(int row) const {
    std::string s;
    for (const std::string& g : cells_[static_cast<std::size_t>(row - 1)])
      s += g;
    return s;
  }

 private:
  // 1-based, as on the screen.
  std::string& Cell(int row, int column) {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }

  std::vector<std::vector<std::string>> cells_;
};

inline void ExpectScreen(const platform::ScriptedHost& host, const Screen& expected) {
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(host.Row(row), expected.Row(row)) << "row " << row;
}

// The damaged-file box, which ends the reader with 102.
inline Screen DamageBox() {
  Screen box;
  box.Frame(6, 8, 9, 64);
  box.Write(8, 9, "Attention !!!  Ce fichier a été altéré, il ne peut s'exécuter");
  box.Write(9, 9, "correctement.  Une  compression  du  fichier  à  l'aide  d'un");
  box.Write(10, 9, "compacteur  d'exécutables  peut en  être  la cause. Dans tous");
  box.Write(11, 9, "les cas remplacer le présent fichier par sa version originale");
  box.Write(12, 9, "de distribution.");
  return box;
}

}  // namespace shelltest
