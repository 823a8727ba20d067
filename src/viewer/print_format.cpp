// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "viewer/print_format.h"

#include "console/analexi.h"
#include "document/format.h"
#include "viewer/counts.h"

namespace PrintFormat {
namespace {

using MemvVars::ChapterRecord;

// Page layout.
constexpr MemvVars::Cardinal kDefaultLinesPerPage = 63;
constexpr MemvVars::Cardinal kShortestPage = 11, kLongestPage = 254;
constexpr MemvVars::Cardinal kPageMargin = 3;
// Must equal the number of lines HeaderUnit builds: title, author with date, rule and blank line.
// Pager starts its line count from it.
constexpr MemvVars::Cardinal kHeaderLines = 4;

// Units.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = "\xFF\x4E\xC4";  // 78 times a horizontal line
constexpr std::string_view kTitleLabel = " Titre  : ";
constexpr std::string_view kAuthorLabel = " Auteur : ";
constexpr std::string_view kDateLabel = " Date : ";
constexpr std::size_t kTitleLineWidth = 80;
constexpr std::size_t kAuthorLineWidth = 81;
constexpr std::string_view kPreviousLabel = "Chp - : ";
constexpr std::string_view kNextLabel = " Chp + : ";
constexpr std::string_view kPageLabel = "      Page : ";
constexpr std::size_t kPageNumberWidth = 6;
// The literal is split because the f of the second part is a hex digit and would otherwise be read
// as part of the \x82 escape.
constexpr std::string_view kNoChapter =
    "Non-d\x82"
    "fini          ";
constexpr std::string_view kPageEnd = "\x0C\r\n";

// A unit is never cut: its room holds the widest header.
constexpr std::size_t kUnitRoom = 512;
constexpr std::size_t kLineRoom = MemvVars::kLineTextRoom;

constexpr auto kColourCode = static_cast<char>(DocFormat::kColourCode);
constexpr char kLinkOpenMark = '{';
constexpr char kLinkCloseMark = '}';
constexpr unsigned char kFirstPrintable = 0x20;

// Pads but never cuts: a longer text keeps its length and pushes what follows it to the right.
std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

// A chapter name, or the mark of a missing one.
std::string_view NameOrNone(const MemvVars::ChapterName& name) {
  // An empty name and one of blanks only both count as missing.
  return name.view().find_first_not_of(' ') == std::string_view::npos ? kNoChapter : name.view();
}

void ExpandUnit(std::string& unit) {
  ANALLEXI::ExpandRuns(unit, kUnitRoom);
}

// Each colour code goes with the attribute byte after it.
void DropColourCodes(std::string& line) {
  std::string kept;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kColourCode) {
      // Skips the attribute byte along with the code. A code at the very end of the line has none,
      // and the loop simply ends.
      ++i;
    } else {
      kept += line[i];
    }
  }
  line = kept;
}

void ReplaceMark(std::string& line, MemvVars::Cardinal mark, char by) {
  // Only the low byte of the mark is compared. A zero byte means that there is no mark to replace.
  const auto from = static_cast<char>(mark & 0xFF);
  if (from == '\0') return;
  for (char& c : line) {
    if (c == from) c = by;
  }
}

void ControlsToBlanks(std::string& line) {
  for (char& c : line) {
    // The cast matters where char is signed: bytes from 0x80 up, such as accented letters, would
    // be negative there and turn into blanks.
    if (static_cast<unsigned char>(c) < kFirstPrintable) c = ' ';
  }
}

}  // namespace

std::string HeaderUnit(const ChapterRecord& chapter) {
  std::string unit = Padded(std::string(kTitleLabel) + chapter.title.str(), kTitleLineWidth);
  unit += kLineEnd;
  unit += Padded(std::string(kAuthorLabel) + chapter.author.str(), kAuthorLineWidth);
  unit += kDateLabel;
  unit += chapter.date;
  unit += kLineEnd;
  unit += kSeparator;
  unit += kLineEnd;
  unit += kLineEnd;
  // Runs are expanded once the unit is complete, which turns the three bytes of the separator into
  // its 78 characters.
  ExpandUnit(unit);
  return unit;
}

std::string FooterUnit(const ChapterRecord& chapter, std::uint32_t pageNumber) {
  std::string unit(kLineEnd);
  unit += kSeparator;
  unit += kLineEnd;
  unit += kPreviousLabel;
  unit += Padded(NameOrNone(chapter.previous), MemvVars::kNameLength);
  unit += kNextLabel;
  unit += Padded(NameOrNone(chapter.next), MemvVars::kNameLength);
  unit += kPageLabel;
  unit += MEMV::RightAligned(pageNumber, kPageNumberWidth);
  unit += kLineEnd;
  ExpandUnit(unit);
  unit += kPageEnd;
  return unit;
}

// The order of the steps matters. Colour codes go first, because the later replacements could
// change a code or its attribute byte and leave it in the text. Link marks come before the control
// characters, since a mark below 0x20 would otherwise become a blank. The line end is added last,
// or its own two characters would be blanked.
std::string BodyUnit(const ChapterRecord& chapter, std::string_view storedText) {
  std::string line(storedText);
  ANALLEXI::ExpandRuns(line, kLineRoom);
  DropColourCodes(line);
  ReplaceMark(line, chapter.linkOpen, kLinkOpenMark);
  ReplaceMark(line, chapter.linkClose, kLinkCloseMark);
  ControlsToBlanks(line);
  line += kLineEnd;
  return line;
}

// A page length of 66 gives 63 lines, 11 gives 8 and 254 gives 251; 10 or 255 falls back to the
// default.
MemvVars::Cardinal LinesPerPage(const ChapterRecord& chapter) {
  const MemvVars::Cardinal length = chapter.pageLength;
  return length >= kShortestPage && length <= kLongestPage
             ? static_cast<MemvVars::Cardinal>(length - kPageMargin)
             : kDefaultLinesPerPage;
}

// With 63 lines per page the calls give a header, 59 lines, a footer, then the next header. The
// footer comes on the call after the page has filled up. The full page is found by equality, so
// linesPerPage_ must be above kHeaderLines; LinesPerPage gives at least 8.
UnitKind Pager::Next() {
  if (lineOnPage_ == 0) {
    lineOnPage_ = kHeaderLines;
    return UnitKind::kHeader;
  }
  if (lineOnPage_ == linesPerPage_) {
    lineOnPage_ = 0;
    // Counted before the footer is built, so PagesClosed already gives the number to print on it,
    // 1 for the first page.
    ++pagesClosed_;
    return UnitKind::kFooter;
  }
  ++lineOnPage_;
  return UnitKind::kLine;
}

}  // namespace PrintFormat
