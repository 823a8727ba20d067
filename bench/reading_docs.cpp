// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Writes the documents the reading benchmark opens, each behind a copy of the
// reader, and the same texts as plain text and Info files for the pagers it
// is compared with:
//   text-full     "Introduction": 100 lines in a full-width frame, links to
//                 "Suite" (100 other lines, same frame)
//   text-narrow   the same two chapters in a frame of 60 x 19 cells
//   big-start     "Introduction" is the 7 MB, 100,000-line chapter
//   big-link      "Introduction" (100 lines) links to "Gros", the big chapter
//   text.txt, big.txt, text.info, big.info
//
// usage: reading_docs READER OUTDIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"

namespace {

constexpr int kShortLines = 100;
constexpr int kBigLines = 100000;
constexpr std::size_t kWrapColumn = 72;
constexpr char kOpen = '[', kClose = ']';
constexpr std::uint8_t kHeading = 0x1F;
// Lines of the short chapters that hold a link to "Suite".
constexpr int kLinkEvery = 20;

struct Line {
  std::string coded;  // as the chapter stores it
  std::string plain;  // what a pager shows; link marks become blanks
};

struct Frame {
  std::uint16_t top, left, bottom, right;
};
constexpr Frame kFullWidth = {2, 1, 24, 80};
constexpr Frame kNarrow = {4, 11, 22, 70};

// Prose of words in a fixed pseudo-random order, wrapped at 72 columns.
std::vector<Line> Prose(unsigned state, int lines, std::size_t width) {
  static const char* const kWords[] = {
      "le",     "lecteur",  "de",       "documents", "hypertexte", "montre",  "chaque", "page",
      "comme",  "un",       "chapitre", "et",        "les",        "liens",   "entre",  "crochets",
      "menent", "ailleurs", "dans",     "ce",        "texte",      "qui",     "se",     "lit",
      "ligne",  "puis",     "une",      "autre",     "sans",       "jamais",  "perdre", "sa",
      "place",  "au",       "fil",      "des",       "pages",      "ouvertes"};
  constexpr std::size_t kCount = std::size(kWords);
  std::vector<Line> out;
  std::string line = "  ";
  while (static_cast<int>(out.size()) < lines) {
    state = state * 1103515245u + 12345u;
    const std::string word = kWords[(state >> 16) % kCount];
    if (line.size() + 1 + word.size() > width) {
      out.push_back({line, line});
      line.clear();
    }
    if (!line.empty() && line.back() != ' ') line += ' ';
    line += word;
  }
  return out;
}

// The short chapter's text: a heading, prose, and a link line every 20 lines.
std::vector<Line> ShortText(unsigned state, const std::string& heading,
                            const std::string& target = "Suite") {
  std::vector<Line> lines = Prose(state, kShortLines, kWrapColumn);
  lines[0] = {authoring::Colour(kHeading) + "  " + heading + authoring::Colour(0x1E),
              "  " + heading};
  for (int i = 1; i < kShortLines; i += kLinkEvery) {
    const auto k = static_cast<std::size_t>(i);
    lines[k] = {"  Lire la " + authoring::Link(target, kOpen, kClose) + " du texte.",
                "  Lire la  " + target + "  du texte."};
  }
  return lines;
}

// Line i of the big chapter: 30 to 108 bytes (69 on average), some with a
// colour change or a link, as chapters are written.
Line BigLine(int i) {
  const auto length = static_cast<std::size_t>(30 + (i * 7919) % 79);
  std::string codes;
  std::string shown;
  if (i % 7 == 0) codes += authoring::Colour(0x1F);
  if (i % 11 == 0) {
    codes += authoring::Link("Sommaire", kOpen, kClose);
    shown += " Sommaire ";
  }
  std::string letters;
  while (codes.size() + letters.size() < length)
    letters += static_cast<char>('a' + (letters.size() * 13 + static_cast<std::size_t>(i)) % 26);
  return {codes + letters, shown + letters};
}

std::vector<Line> BigText() {
  std::vector<Line> lines;
  lines.reserve(kBigLines);
  for (int i = 0; i < kBigLines; ++i)
    lines.push_back(BigLine(i));
  return lines;
}

authoring::ChapterEntry Entry(const std::string& name, Frame frame) {
  authoring::ChapterEntry e;
  e.name = name;
  e.frameTop = frame.top;
  e.frameLeft = frame.left;
  e.frameBottom = frame.bottom;
  e.frameRight = frame.right;
  e.textAttr = 0x1E;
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
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every document needs its home chapter.
authoring::Chapter Contents() {
  return MakeChapter("Sommaire", kFullWidth, "Sommaire",
                     {{"  Sommaire", "  Sommaire"},
                      {"  " + authoring::Link("Introduction", kOpen, kClose), "   Introduction"}});
}

void WriteReader(const std::vector<std::uint8_t>& reader, const std::string& path,
                 std::vector<authoring::Chapter> chapters) {
  chapters.push_back(Contents());
  const auto file = authoring::AppendDocument(reader, chapters);
  WriteFile(path, std::string(file.begin(), file.end()));
  using std::filesystem::perms;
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

// An Info file: a node per text, each the next of the one before, and the
// tag table with the nodes' positions.
std::string InfoFile(const std::string& file, const std::vector<std::string>& names,
                     const std::vector<std::string>& texts) {
  std::string info = "This is " + file + ", written for the reading benchmark.\n\n";
  std::string tags;
  for (std::size_t k = 0; k < names.size(); ++k) {
    tags += "Node: " + names[k] + "\x7f" + std::to_string(info.size()) + "\n";
    info += "\x1f\nFile: " + file + ",  Node: " + names[k];
    if (k + 1 < names.size()) info += ",  Next: " + names[k + 1];
    if (k > 0) info += ",  Prev: " + names[k - 1];
    info += ",  Up: (dir)\n\n" + texts[k] + "\n";
  }
  return info + "\x1f\nTag Table:\n" + tags + "\x1f\nEnd Tag Table\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s READER OUTDIR\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> reader = ReadFile(argv[1]);
  if (reader.empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string dir = std::string(argv[2]) + "/";
  const std::vector<Line> intro = ShortText(1, "Introduction");
  const std::vector<Line> next = ShortText(2, "Suite");
  const std::vector<Line> big = BigText();

  WriteReader(reader, dir + "text-full",
              {MakeChapter("Introduction", kFullWidth, "Introduction", intro),
               MakeChapter("Suite", kFullWidth, "Suite", next)});
  WriteReader(reader, dir + "text-narrow",
              {MakeChapter("Introduction", kNarrow, "Introduction", intro),
               MakeChapter("Suite", kNarrow, "Suite", next)});
  WriteReader(reader, dir + "big-start",
              {MakeChapter("Introduction", kFullWidth, "Un chapitre de 100 000 lignes", big)});
  WriteReader(reader, dir + "big-link",
              {MakeChapter("Introduction", kFullWidth, "Introduction",
                           ShortText(1, "Introduction", "Gros")),
               MakeChapter("Gros", kFullWidth, "Un chapitre de 100 000 lignes", big)});

  WriteFile(dir + "text.txt", PlainText(intro));
  WriteFile(dir + "big.txt", PlainText(big));
  WriteFile(dir + "text.info",
            InfoFile("text.info", {"Top", "Suite"}, {PlainText(intro), PlainText(next)}));
  WriteFile(dir + "big.info", InfoFile("big.info", {"Top"}, {PlainText(big)}));
  return 0;
}
