// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Writes the documents the reading benchmark opens, each behind a copy of the
// reader, and the same texts as plain text and Info files for the pagers it
// is compared with.
//
// The files:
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
#include <iterator>
#include <string>
#include <vector>

#include "bench_docs.h"

namespace {

using benchdocs::kClose;
using benchdocs::kFullWidth;
using benchdocs::kOpen;
using benchdocs::Line;
using benchdocs::MakeChapter;
using benchdocs::PlainText;
using benchdocs::WriteFile;
using benchdocs::WriteReader;

constexpr int kShortLines = 100;
constexpr int kBigLines = 100000;
constexpr std::size_t kWrapColumn = 72;
constexpr std::uint8_t kHeading = 0x1F;
// Lines of the short chapters that hold a link to "Suite".
constexpr int kLinkEvery = 20;

constexpr benchdocs::Frame kNarrow = {4, 11, 22, 70};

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

std::vector<Line> BigText() {
  std::vector<Line> lines;
  lines.reserve(kBigLines);
  for (int i = 0; i < kBigLines; ++i)
    lines.push_back(benchdocs::BigLine(i));
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s READER OUTDIR\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> reader = benchdocs::ReadReader(argv[1]);
  if (reader.empty()) return 1;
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
  WriteFile(dir + "text.info", benchdocs::InfoFile("text.info", {"Top", "Suite"},
                                                   {PlainText(intro), PlainText(next)}));
  WriteFile(dir + "big.info", benchdocs::InfoFile("big.info", {"Top"}, {PlainText(big)}));
  return 0;
}
