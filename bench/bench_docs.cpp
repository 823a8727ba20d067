// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "bench_docs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace benchdocs {

// Builds the benchmarks' inputs from one set of generated lines. Each line is made in two forms at
// once: MakeChapter stores the coded one in a chapter, and PlainText joins the plain ones.
// WriteReader puts the finished chapters behind the bytes ReadReader loaded, while InfoFile wraps
// ready texts as linked nodes. Nothing here is random or kept between calls, so the same arguments
// give the same documents.
Line BigLine(int i) {
  // The product is taken in 64 bits so that a large i can't overflow int. With i = 1, 7919 % 79 is
  // 19, which gives 49 bytes.
  const auto length = static_cast<std::size_t>(30 + std::int64_t{i} * 7919 % 79);
  std::string codes;
  std::string shown;
  if (i % 7 == 0) codes += authoring::Colour(0x1F);
  if (i % 11 == 0) {
    codes += authoring::Link("Sommaire", kOpen, kClose);
    shown += " Sommaire ";
  }
  std::string letters;
  // The codes count towards the length, so letters fill only what they leave. As 13 is half of 26,
  // two letters alternate: i = 1 gives "bobo...".
  while (codes.size() + letters.size() < length)
    letters += static_cast<char>('a' + (letters.size() * 13 + static_cast<std::size_t>(i)) % 26);
  return {codes + letters, shown + letters};
}

authoring::ChapterEntry Entry(const std::string& name, Frame frame) {
  authoring::ChapterEntry e;
  e.name = name;
  e.frameTop = frame.top;
  e.frameLeft = frame.left;
  e.frameBottom = frame.bottom;
  e.frameRight = frame.right;
  e.textAttr = 0x1E;
  // Counter and title keep these places whatever the frame; kFullWidth starts on row 2, just under
  // them.
  e.counterRow = 1;
  e.counterCol = 64;
  e.counterAttr = 0x70;
  e.titleRow = 1;
  e.titleCol = 2;
  e.titleAttr = 0x70;
  return e;
}

authoring::Chapter MakeChapter(const std::string& name, Frame frame, const std::string& title,
                               const std::vector<Line>& lines) {
  authoring::Chapter c(Entry(name, frame));
  c.Tag("TIT", title);
  for (const Line& line : lines)
    c.Text(line.coded);
  c.End();
  return c;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened yields an empty vector, just as an empty file does.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadReader(const std::string& path) {
  std::vector<std::uint8_t> reader = ReadFile(path);
  if (reader.empty()) std::fprintf(stderr, "cannot read %s\n", path.c_str());
  return reader;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Every document needs its home chapter.
authoring::Chapter Contents() {
  return MakeChapter("Sommaire", kFullWidth, "Sommaire",
                     {{"  Sommaire", "  Sommaire"},
                      {"  " + authoring::Link("Introduction", kOpen, kClose), "   Introduction"}});
}

}  // namespace

void WriteReader(const std::vector<std::uint8_t>& reader, const std::string& path,
                 std::vector<authoring::Chapter> chapters) {
  // The list is taken by value, so the home chapter is added to a copy and the caller's stays as
  // it was.
  chapters.push_back(Contents());
  const auto file = authoring::AppendDocument(reader, chapters);
  WriteFile(path, std::string(file.begin(), file.end()));
  using std::filesystem::perms;
  // A newly created stream file has no execute bits; this replaces its mode with 0755 and throws
  // on failure.
  std::filesystem::permissions(path, perms::owner_all | perms::group_read | perms::group_exec |
                                         perms::others_read | perms::others_exec);
  std::printf("%s: %zu bytes; chapter text:", path.c_str(), file.size());
  for (const authoring::Chapter& c : chapters)
    std::printf(" %s %zu", c.entry().name.c_str(), c.body().size());
  std::printf("\n");
}

std::string PlainText(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines)
    text += line.plain + "\n";
  return text;
}

std::string InfoFile(const std::string& file, const std::vector<std::string>& names,
                     const std::vector<std::string>& texts) {
  std::string info = "This is " + file + ", written for the reading benchmark.\n\n";
  std::string tags;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The position is taken before the separator is appended, so it points at the \x1f that opens
    // the node. For a file named "a" the first is 47, the length of the preamble. There must be a
    // text for each name.
    tags += "Node: " + names[k] + "\x7f" + std::to_string(info.size()) + "\n";
    info += "\x1f\nFile: " + file + ",  Node: " + names[k];
    if (k + 1 < names.size()) info += ",  Next: " + names[k + 1];
    if (k > 0) info += ",  Prev: " + names[k - 1];
    info += ",  Up: (dir)\n\n" + texts[k] + "\n";
  }
  // The table comes after the nodes, so its own size shifts none of the recorded positions.
  return info + "\x1f\nTag Table:\n" + tags + "\x1f\nEnd Tag Table\n";
}

}  // namespace benchdocs
