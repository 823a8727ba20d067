// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/find_text.h"

#include <algorithm>
#include <cstring>

#include "document/format.h"
#include "document/virtual.h"

namespace MEMV {
namespace {

// Matches a folded needle against lines as a page displays them. A 256-entry table built at
// compile time maps a CP437 code to its folded character. ShowLine renders a stored line, keeps
// its text cells folded together with their columns, and FindInLine and CountInLine search that
// result. LineFilter looks at the stored bytes alone, so that a caller can skip rendering a line
// that cannot match. The needle has to be folded before it reaches these searches and the filter,
// as they fold the line's side and take the needle as given.
struct Accent {
  std::uint8_t code;
  char letter;
};

// The accented letters of French in CP437, with the capitals it has.
constexpr Accent kAccents[] = {
    {0x82, 'e'}, {0x8A, 'e'}, {0x88, 'e'}, {0x89, 'e'}, {0x90, 'e'},  // é è ê ë É
    {0x85, 'a'}, {0x83, 'a'}, {0x84, 'a'}, {0x8E, 'a'},               // à â ä Ä
    {0x87, 'c'}, {0x80, 'c'},                                         // ç Ç
    {0x8C, 'i'}, {0x8B, 'i'},                                         // î ï
    {0x93, 'o'}, {0x94, 'o'}, {0x99, 'o'},                            // ô ö Ö
    {0x97, 'u'}, {0x96, 'u'}, {0x81, 'u'}, {0x9A, 'u'},               // ù û ü Ü
};

constexpr std::array<char, 256> MakeFoldTable() {
  std::array<char, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c)
    table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // After the plain pass, which has mapped the accented codes to themselves; in the other order it
  // would undo these entries.
  for (const Accent& accent : kAccents)
    table[accent.code] = accent.letter;
  return table;
}

constexpr std::array<char, 256> kFold = MakeFoldTable();

// Where char is signed, a code from 0x80 up is negative and would index before the table.
std::uint8_t Code(char c) {
  return static_cast<std::uint8_t>(c);
}

}  // namespace

char FoldLetter(char c) {
  return kFold[Code(c)];
}

std::string Folded(std::string_view cp437) {
  std::string folded(cp437);
  for (char& c : folded)
    c = FoldLetter(c);
  return folded;
}

bool StartsFolded(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return FoldLetter(a) == FoldLetter(b); });
}

void ShowLine(std::string_view stored, const MemvVars::ChapterRecord& settings, ShownLine& line) {
  MemvVars::PageRow row;
  Virtual::TextCells textCells;
  Virtual::RenderText(stored, settings, row, textCells);
  line.size = 0;
  for (std::size_t cell = 0; cell < row.size(); ++cell) {
    // Skipped cells make the text denser than the row, so an index into folded is no page column;
    // column gives that.
    if (!textCells.test(cell)) continue;
    line.folded[line.size] = FoldLetter(static_cast<char>(row[cell].character));
    line.column[line.size] = static_cast<std::uint8_t>(cell);
    ++line.size;
  }
}

std::optional<std::size_t> FindInLine(const ShownLine& line, std::string_view needle,
                                      std::size_t from) {
  // An empty needle would match without advancing, and CountInLine would loop for ever.
  if (needle.empty() || from > line.size) return std::nullopt;
  const std::size_t at = line.text().find(needle, from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::uint32_t CountInLine(const ShownLine& line, std::string_view needle) {
  std::uint32_t count = 0;
  std::size_t from = 0;
  while (const std::optional<std::size_t> at = FindInLine(line, needle, from)) {
    ++count;
    // Past the whole match: "aa" in "aaaa" is found at 0 and 2, which counts 2, not 3.
    from = *at + needle.size();
  }
  return count;
}

LineFilter::LineFilter(std::string_view needle) {
  std::string distinct;
  for (const char c : needle)
    if (distinct.find(c) == std::string::npos && distinct.size() < kMaxDistinct) distinct += c;
  std::array<std::size_t, kMaxDistinct> forms{};
  for (std::size_t b = 0; b < shows_.size(); ++b) {
    for (std::size_t j = 0; j < distinct.size(); ++j) {
      const bool blank = distinct[j] == ' ' && b == DocFormat::kTabCode;
      if (kFold[b] != distinct[j] && !blank) continue;
      shows_[b] |= std::uint64_t{1} << j;
      ++forms[j];
    }
  }
  if (distinct.empty()) return;
  // Shifting a 64-bit value by 64 is undefined, hence the separate case; three distinct characters
  // give binary 111.
  all_ = distinct.size() == kMaxDistinct ? ~std::uint64_t{0}
                                         : (std::uint64_t{1} << distinct.size()) - 1;
  // The search stops at distinct.size(): the unused counts behind it are 0 and would win.
  const auto rarest = static_cast<std::size_t>(
      std::min_element(forms.begin(),
                       forms.begin() + static_cast<std::ptrdiff_t>(distinct.size())) -
      forms.begin());
  if (forms[rarest] > rare_.size()) return;  // the presence of all of them still filters
  for (std::size_t b = 0; b < shows_.size(); ++b)
    if (((shows_[b] >> rarest) & 1U) != 0) rare_[rareCount_++] = static_cast<char>(b);
}

// Order and repeats are not looked at: for "ete" the line "tea" passes too, and the search on the
// shown line decides.
bool LineFilter::MayHold(std::string_view stored) const {
  if (all_ == 0) return false;
  const auto holds = [stored](char c) {
    return std::memchr(stored.data(), c, stored.size()) != nullptr;
  };
  const auto rare = rare_.begin() + static_cast<std::ptrdiff_t>(rareCount_);
  if (rareCount_ > 0 && std::none_of(rare_.begin(), rare, holds)) return false;
  std::uint64_t seen = 0;
  for (const char c : stored)
    seen |= shows_[Code(c)];
  return (seen & all_) == all_;
}

}  // namespace MEMV
