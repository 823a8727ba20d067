// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// A Markdown book in the notation, read by cmark-gfm (GitHub's CommonMark
// library, rather than md4c: a tree with each node's place, for messages at
// their place, references resolved, GitHub's tables as GitHub reads them):
// one file or a folder of them, made into chapters at their headings, links
// to the chapters of the headings they name, blocks laid out for the page, a
// Sommaire and the reading order; what is wrong said at its Markdown place.
// The notation is what texopal convert writes and what a build compiles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostics.h"
#include "authoring/markdown_text.h"
#include "authoring/source_parser.h"

namespace texopal {

struct MarkdownOptions {
  std::uint32_t splitLevel = 0;  // headings that start chapters: 1..6; 0, as the book says (2)
  bool pictures = false;         // images as links to a note page saying where they are
  bool strictCharset = false;    // characters CP437 lacks are the notation's errors
};

inline constexpr std::uint32_t kMostSplitLevel = 6;
// How the notation begins its warning about a line wider than its window,
// which a line of code is on purpose.
inline constexpr std::string_view kWideLineWarning = "this line is ";

// The notation of a Markdown book, and where each of its lines comes from.
struct Notation {
  std::string path;  // the name it goes by
  std::string text;
  std::vector<std::vector<Anchor>> anchors;  // each line's
  std::vector<Location> origins;             // each line's own place
  // Lines whose text may be wider than the window (code, kept whole).
  std::vector<bool> wide;
  std::vector<std::string> read;  // the files and folders the book was made from

  // The Markdown place of a place of the notation.
  Location Origin(const Location& generated) const;
  bool Wide(std::uint32_t line) const { return line > 0 && line <= wide.size() && wide[line - 1]; }
};

// The book at path (a Markdown file or a folder) in the notation. Its files
// are added to files; problems with them go to diagnostics at their places.
Notation TranslateMarkdown(const std::string& path, const FileReader& read,
                           const MarkdownOptions& options, SourceFiles& files,
                           Diagnostics& diagnostics);

}  // namespace texopal
