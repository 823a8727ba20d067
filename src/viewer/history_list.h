// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The list windows: the history list of the pages left, and the frame,
// selection marker and moves it shares with the keyword index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace MEMV {

// The list area: rows 6..20, the marker in column 31, entries of 20
// characters from column 32.
inline constexpr int kListFirstRow = 6;
inline constexpr int kListLastRow = 20;
inline constexpr int kListMarkColumn = 31;
inline constexpr int kListTextColumn = 32;
inline constexpr int kListTextWidth = 20;
inline constexpr std::size_t kListTitleLength = 23;
inline constexpr char kListMarker = '\x10';
inline constexpr char kListNoMarker = ' ';
inline constexpr std::uint8_t kListEntryAttr = 0x70;

// What a list window shows: a number of entries, each drawn on a row.
class ListEntries {
 public:
  virtual ~ListEntries() = default;
  virtual std::uint32_t Count() const = 0;
  // Draws entry k (1-based, at most Count()) on the row.
  virtual void Draw(std::uint32_t k, int row) = 0;
  // A row below the last entry.
  virtual void Blank(int row);
  // Entry k's text, which typing in the list matches.
  virtual std::string Text(std::uint32_t k) const = 0;
  // Entry k is under the marker (before each event the window reads).
  virtual void Marked(std::uint32_t /*k*/) {}
  // An extended key (its scan code) that leaves the window as Esc does.
  virtual bool Leaves(std::uint8_t /*scan*/) const { return false; }
};

// The empty list window with its title bar and key legend.
void DrawListFrame(std::string_view title);
// Writes c at row listRow in the marker column.
void MarkListRow(char c);
// An entry's text on a row, blank-filled to the entry width.
void WriteListEntry(int row, std::string_view text);
// A text on a row across the whole list area right of the marker.
void WriteListRow(int row, std::string_view text, std::uint8_t attr = kListEntryAttr);
// Rows 6..20: the entries from the first, blanks below the last.
void DrawFirstListPage(ListEntries& entries);
// Moves the marker by the scan code (Home, Up, PgUp, End, Down, PgDn),
// scrolling the list where needed; c is the entry under the marker. FALSE
// for any other scan code, which moves nothing.
bool MoveInList(ListEntries& entries, std::uint8_t scan, std::uint32_t& c);
// Moves the marker to entry k: on the page shown when it is there, else at
// the top of the entries from k on.
void JumpInList(ListEntries& entries, std::uint32_t k, std::uint32_t& c);
// The whole window over the saved screen, the marker on entry start (the
// first when there is no such entry): the chosen entry on Enter, nothing on
// Esc. Enter does nothing on an empty list.
std::optional<std::uint32_t> ChooseFromList(std::string_view title, ListEntries& entries,
                                            std::uint32_t start = 1);

// TRUE when the reader chose an earlier page: historyCount is cut to it.
bool HistoryList();

}  // namespace MEMV
