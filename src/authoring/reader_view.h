// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What the reader shows for one chapter, read back from the reader itself:
// it runs on the scripted host, opens the chapter as following a link opens
// it, and the 80 x 25 cells are read when it waits for a key. Every stored
// line is rendered by the reader's line renderer, and every link is looked
// up as following it would look it up (hidden targets, the page's aliases).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace texopal {

inline constexpr int kScreenRows = 25, kScreenColumns = 80;
// The counter's line number fills six cells, right-aligned.
inline constexpr int kCounterDigits = 6;

struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const ScreenCell&) const = default;
};
using ScreenRow = std::array<ScreenCell, kScreenColumns>;
using Screen = std::array<ScreenRow, kScreenRows>;

// 1-based, as the screen counts them.
inline const ScreenRow& RowOf(const Screen& screen, int row) {
  return screen[static_cast<std::size_t>(row - 1)];
}
inline ScreenCell& CellOf(Screen& screen, int row, int column) {
  return screen[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

struct ViewedLink {
  std::size_t line = 0;   // 0-based, among the chapter's lines
  std::size_t first = 0;  // 0-based window columns the link paints
  std::size_t last = 0;
  std::string looksUp;  // CP437: the name following the link looks up
  std::string chapter;  // the chapter found, empty when there is none
};

// A script line's call of a chapter (BOUTON, CHARGE, IMPRIME).
struct ViewedCall {
  std::string keyword;
  std::string looksUp;
  std::string chapter;
};

struct ChapterView {
  std::string name;  // CP437, without padding
  char kind = 0;
  bool opened = false;  // the reader found and opened it
  Screen screen{};
  // The text window, 1-based screen cells.
  int top = 0, bottom = 0, left = 0, right = 0;
  // Every stored line as the renderer draws it: the window's width of it, or
  // the page's whole width when some line is wider than the window.
  std::vector<std::vector<ScreenCell>> lines;
  std::vector<ViewedLink> links;
  std::optional<std::size_t> selected;  // the link selected when the page opens
  std::uint8_t linkAttr = 0, selectedAttr = 0;
  std::string title, author, date, extraInfo;
  std::uint32_t totalLines = 0;
  int counterRow = 0, counterColumn = 0;  // 0: no counter
  bool keyBar = false;                    // row 25 is the key bar
  bool printable = false;
  std::vector<ViewedCall> calls;  // script pages
  std::string printout;           // CP437, printable chapters only
};

// The chapter as the reader copy at bookPath shows it at the end of a road:
// the chapters of road opened one after the other (the first as the reader
// opens its first page, each next one by following the link to it, which
// is selected first), then this one by a link. What the chapter does not
// draw (outside its frame, or its frame's place when it has none) shows the
// road's pages, as they are left on the screen. Script pages are opened,
// not run.
ChapterView ViewChapter(const std::string& bookPath, const std::string& name,
                        const std::vector<std::string>& road = {});

// Cells of the screen, row after row.
using PaintedCells = std::bitset<kScreenRows * kScreenColumns>;
// The cells the chapter's page paints, opened by a link, whatever the screen
// showed before: those it shows the same over noise (every cell, and the last
// page's colours, other) as over the fresh reader, in fresh.
PaintedCells CellsPainted(const std::string& bookPath, const ChapterView& fresh);

// The screen of the keyword index, opened from the home chapter.
std::optional<Screen> ViewKeywordIndex(const std::string& bookPath);

}  // namespace texopal
