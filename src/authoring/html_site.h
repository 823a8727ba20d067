// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A document as a static web site: a page per text chapter and note page
// showing the reader's screen for it cell for cell (CP437 as Unicode, the
// VGA colours), its links as HTML links, the keys of the reader in a small
// script of the site's own; script pages as a page that names the chapters
// they call, printable chapters with their printout as UTF-8 text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "authoring/reader_view.h"

namespace texopal {

inline constexpr std::string_view kIndexFile = "index.html";
inline constexpr std::string_view kKeywordFile = "motscles.html";
inline constexpr std::string_view kScriptFile = "pagirant.js";
inline constexpr std::string_view kStyleFile = "pagirant.css";

// File names for chapter names (CP437): lower-case ASCII letters, digits and
// hyphens, accents dropped, ".html"; the home chapter gets index.html, a name
// already taken (whatever the case) a number.
std::map<std::string, std::string> PageFileNames(const std::vector<std::string>& names);

// The chapters opened one after the other before a page, as the reader
// reaches it (ViewChapter's road).
using Road = std::vector<std::string>;
// Each page's road: from the page the reader opens first ("Introduction",
// else "Sommaire"), along the links of text pages, breadth first, so the
// first page to link a chapter is the one it is opened from; a chapter no
// link reaches is opened from the first page. A script page is never a step.
std::map<std::string, Road> Roads(const std::map<std::string, ChapterView>& views);

// The end of the road to name that makes the same screen: it starts where
// what the pages before it paint, it and the pages after paint again. painted
// has the cells each page paints (a page it lacks may paint any).
Road ShortRoad(const Road& road, const std::string& name,
               const std::map<std::string, PaintedCells>& painted);

// The HTML of one chapter's page; warnings get what cannot be linked. notes
// are the note pages it links to, each as it opens over this page.
std::string ChapterPage(const ChapterView& view, const std::map<std::string, std::string>& files,
                        const std::map<std::string, ChapterView>& notes,
                        std::vector<std::string>& warnings);
std::string KeywordPage(const Screen& screen, const std::map<std::string, std::string>& files);

// The site's style sheet: the grid's, and the colours of every attribute
// (class cXX for attribute XXh), which every page shares.
std::string StyleSheet();

// CP437 text as UTF-8, line ends, tabs and page feeds kept.
std::string PrintoutText(std::string_view cp437);

struct SiteResult {
  bool ok = false;
  std::string problem;
  std::vector<std::string> warnings;
  std::vector<std::string> written;  // file names in DIR
};

// Writes the site of the reader copy at bookPath into dir (made if missing).
SiteResult WriteSite(const std::string& bookPath, const std::vector<std::string>& chapterNames,
                     const std::string& dir);

}  // namespace texopal
