// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// What the benchmarks' documents are made of: chapters written behind a copy of
// the reader, their lines as the chapter stores them and as a pager shows
// them, and the same texts as plain text and Info files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"

namespace benchdocs {

inline constexpr char kOpen = '[', kClose = ']';

struct Line {
  std::string coded;  // as the chapter stores it
  std::string plain;  // what a pager shows; link marks become blanks
};

struct Frame {
  std::uint16_t top, left, bottom, right;
};
inline constexpr Frame kFullWidth = {2, 1, 24, 80};

// Line i of a big chapter: 30 to 108 bytes (69 on average), some with a
// colour change or a link, as chapters are written.
Line BigLine(int i);

// A chapter in that frame, its title on row 1 and its counter at column 64.
authoring::ChapterEntry Entry(const std::string& name, Frame frame);
authoring::Chapter MakeChapter(const std::string& name, Frame frame, const std::string& title,
                               const std::vector<Line>& lines);

std::vector<std::uint8_t> ReadFile(const std::string& path);
// The reader the documents go behind; empty, said on standard error, when it
// cannot be read.
std::vector<std::uint8_t> ReadReader(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The chapters and the home chapter behind the reader, as an executable file;
// says on standard output what it wrote (the chapters' text sizes, by name).
void WriteReader(const std::vector<std::uint8_t>& reader, const std::string& path,
                 std::vector<authoring::Chapter> chapters);

std::string PlainText(const std::vector<Line>& lines);
// An Info file: a node per text, each the next of the one before, and the
// tag table with the nodes' positions.
std::string InfoFile(const std::string& file, const std::vector<std::string>& names,
                     const std::vector<std::string>& texts);

}  // namespace benchdocs
