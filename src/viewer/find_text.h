// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Text as a page shows it, for finding: a stored line rendered (colour
// codes, link marks and hidden targets are no text, runs and tabs are), its
// letters folded so that case and French accents do not count; a filter on
// the stored bytes that lets through only lines showing every character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/memv_vars.h"

namespace MEMV {

// A CP437 character without case or accent: A..Z and the accented letters
// of French (both cases) become their plain lower-case letter.
char FoldLetter(char c);
std::string Folded(std::string_view cp437);
// Whether text starts with prefix, both compared folded.
bool StartsFolded(std::string_view text, std::string_view prefix);

// One line's text as shown: each character folded, with the page column
// (0-based) of the cell that shows it.
struct ShownLine {
  std::array<char, MemvVars::kPageColumns> folded{};
  std::array<std::uint8_t, MemvVars::kPageColumns> column{};
  std::size_t size = 0;
  std::string_view text() const { return {folded.data(), size}; }
};

// The stored line as a chapter with these settings shows it.
void ShowLine(std::string_view stored, const MemvVars::ChapterRecord& settings, ShownLine& line);

// The first match of the folded needle in the line at or after the shown
// character from; the index of its first character.
std::optional<std::size_t> FindInLine(const ShownLine& line, std::string_view needle,
                                      std::size_t from);
// Matches in the line that do not overlap.
std::uint32_t CountInLine(const ShownLine& line, std::string_view needle);

// Whether a stored line can hold a match at all, much cheaper than showing
// it: each character of the needle must be shown by some byte of the line
// (itself in any case or accent, a tab for a blank).
class LineFilter {
 public:
  explicit LineFilter(std::string_view needle);
  bool MayHold(std::string_view stored) const;

 private:
  // The most characters the needle's bits tell apart; more only let lines through.
  static constexpr std::size_t kMaxDistinct = 64;
  // The stored bytes that show the needle's character with the fewest
  // (at most 7: e, E and five accented forms), looked for first with memchr.
  std::array<char, 8> rare_{};
  std::size_t rareCount_ = 0;
  // For each stored byte, the bits of the needle's distinct characters it shows.
  std::array<std::uint64_t, 256> shows_{};
  std::uint64_t all_ = 0;
};

}  // namespace MEMV
