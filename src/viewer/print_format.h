// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The printed form of a chapter: page headers and footers from its record,
// its lines as plain text, and where each falls. Pure: no screen, no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "document/memv_vars.h"

namespace PrintFormat {

// What ends a print: a form feed.
inline constexpr std::string_view kEndUnit = "\x0C\r\n";

// Title, author and date over a rule, runs expanded.
std::string HeaderUnit(const MemvVars::ChapterRecord& chapter);
// A rule over the previous and next chapters' names and the page number,
// then a form feed.
std::string FooterUnit(const MemvVars::ChapterRecord& chapter, std::uint32_t pageNumber);
// A stored line as plain text: runs expanded, colour codes dropped, the
// chapter's link marks as braces, control characters as blanks.
std::string BodyUnit(const MemvVars::ChapterRecord& chapter, std::string_view storedText);

// Lines of a page, header included: the chapter's page length less the
// margin when it is one of 11..254, else 63.
MemvVars::Cardinal LinesPerPage(const MemvVars::ChapterRecord& chapter);

enum class UnitKind : std::uint8_t { kHeader, kLine, kFooter };

// Where headers and footers fall: a header opens each page and a footer
// closes each full one; every other unit is the next line.
class Pager {
 public:
  explicit Pager(MemvVars::Cardinal linesPerPage) : linesPerPage_(linesPerPage) {}
  UnitKind Next();
  // Pages closed by a footer so far: the number the last footer shows.
  std::uint32_t PagesClosed() const { return pagesClosed_; }

 private:
  MemvVars::Cardinal linesPerPage_;
  MemvVars::Cardinal lineOnPage_ = 0;
  std::uint32_t pagesClosed_ = 0;
};

}  // namespace PrintFormat
