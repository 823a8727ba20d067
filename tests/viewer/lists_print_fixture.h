// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Boxes of the viewer run on the scripted host over a screen of dots, and
// the screen they should leave, built as CP437 rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/grafik.h"
#include "console/qvideo.h"
#include "console/souris.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "reader_fixture.h"

namespace listsprint {

inline constexpr char kDot = '.';
inline constexpr std::uint8_t kDotAttr = 0x07;
// Where the tests leave the cursor before a box opens.
inline constexpr int kCursorColumn = 7, kCursorRow = 3;

// The 25 rows of a screen as CP437 text.
class ExpectedScreen {
 public:
  ExpectedScreen() : rows_(platform::kRows, std::string(platform::kColumns, kDot)) {}

  void Put(int row, int column, std::string_view cp437) {
    std::string& r = rows_[static_cast<std::size_t>(row - 1)];
    r.replace(static_cast<std::size_t>(column - 1), cp437.size(), cp437);
  }
  // A style-1 frame with a blank inside.
  void Frame(int row, int column, int height, int width) {
    const auto inner = static_cast<std::size_t>(width - 2);
    Put(row, column, "\xDA" + std::string(inner, '\xC4') + "\xBF");
    for (int r = row + 1; r < row + height - 1; ++r)
      Put(r, column, "\xB3" + std::string(inner, ' ') + "\xB3");
    Put(row + height - 1, column, "\xC0" + std::string(inner, '\xC4') + "\xD9");
  }
  // The row as the host shows it.
  std::string Row(int row) const {
    return platform::Utf8FromCp437(rows_[static_cast<std::size_t>(row - 1)]);
  }

 private:
  std::vector<std::string> rows_;
};

// "<prefix> 01" .. blank-padded to 20, as lists hold chapter names.
inline std::string NumberedName(std::string_view prefix, int k) {
  char number[16];
  std::snprintf(number, sizeof number, " %02d", k);
  std::string name = std::string(prefix) + number;
  name.resize(20, ' ');
  return name;
}

// The list window of rows 4..22, columns 30..55 over the dots: title bar,
// the list rows (entry k on each, named by name; 0 = blank), the marker on
// markRow, the legend.
inline ExpectedScreen ListWindow(std::string_view title, const std::vector<int>& shown, int markRow,
                                 std::string (*name)(int)) {
  ExpectedScreen s;
  s.Frame(4, 30, 19, 26);
  s.Put(5, 32, title);
  for (int i = 0; i < 15; ++i) {
    const int k = i < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(i)] : 0;
    const int row = 6 + i;
    s.Put(row, 31, row == markRow ? "\x10" : " ");
    s.Put(row, 32, k == 0 ? std::string(20, ' ') : name(k));
  }
  s.Put(21, 34, "[Esc] \x1E \x18 \x19 \x1F [<\xC4\xD9]");
  return s;
}

// Entries first..last on consecutive rows.
inline std::vector<int> Entries(int first, int last) {
  std::vector<int> shown;
  for (int k = first; k <= last; ++k)
    shown.push_back(k);
  return shown;
}

// Dots everywhere, and the cursor at a known cell.
inline void FillScreen() {
  for (int row = 1; row <= platform::kRows; ++row)
    Grafik::WriteCharRepeat(kDot, Console::Row(row), Console::Column(1), kDotAttr,
                            platform::kColumns);
  Qvideo::SetCursor(Console::Column(kCursorColumn), Console::Row(kCursorRow));
}

class BoxTest : public testimages::ReaderTest {
 protected:
  // Runs body over the screen of dots, with or without a mouse; its result
  // is kept in result_.
  platform::ScriptedHost& Open(const std::function<bool()>& body, bool mouse = false,
                               const std::string& program = {}, std::uint64_t pumpCostNs = 0) {
    platform::ScriptedHost::Options options;
    options.mouse = mouse;
    options.pumpCostNs = pumpCostNs;
    if (!program.empty()) options.programPath = program;
    return Run(options, [this, body, mouse] {
      if (mouse) SOURIS::ResetMouse();
      FillScreen();
      result_ = body();
    });
  }

  // Cells first..last of a row, as the host shows them.
  std::string Cells(int row, int first, int last) const {
    std::string s;
    for (int c = first; c <= last; ++c)
      platform::AppendGlyphUtf8(s, host_->Character(row, c));
    return s;
  }

  void ExpectRows(const ExpectedScreen& expected, int first, int last) const {
    for (int row = first; row <= last; ++row)
      EXPECT_EQ(host_->Row(row), expected.Row(row)) << "row " << row;
  }

  // The cursor where the test left it.
  void ExpectCursorBack() const {
    EXPECT_EQ(platform::pc().video.cursorColumn, kCursorColumn - 1);
    EXPECT_EQ(platform::pc().video.cursorRow, kCursorRow - 1);
  }

  bool result_ = false;
};

}  // namespace listsprint
