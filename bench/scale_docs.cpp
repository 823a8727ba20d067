// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Writes the documents the scale benchmark opens, each behind a copy of the
// reader, and the same texts as plain text and Info files for the pagers and
// grep it is compared with.
//
// The files:
//   big-start     "Introduction" is a chapter of about 100 MB: 1,450,000 lines
//                 of 30 to 108 bytes, some with a colour change or a link
//   ones-start    "Introduction" is 1,000,000 lines of one character
//   big.txt, big.info, ones.txt, ones.info (not with --readers)
//
// usage: scale_docs READER OUTDIR [--readers]
#include <cstdio>
#include <string>
#include <vector>

#include "bench_docs.h"

namespace {

constexpr int kBigLines = 1'450'000;
constexpr int kOneCharacterLines = 1'000'000;

struct Text {
  authoring::Chapter chapter;
  std::string plain;
};

// The chapter and its plain text, line i as line(i) gives it.
template <typename LineOf>
Text MakeText(const std::string& title, int lines, LineOf line) {
  Text text{authoring::Chapter(benchdocs::Entry("Introduction", benchdocs::kFullWidth)), {}};
  text.chapter.Tag("TIT", title);
  for (int i = 0; i < lines; ++i) {
    const benchdocs::Line l = line(i);
    text.chapter.Text(l.coded);
    text.plain += l.plain;
    text.plain += '\n';
  }
  text.chapter.End();
  return text;
}

void WriteAll(const std::vector<std::uint8_t>& reader, const std::string& dir,
              const std::string& name, const Text& text, bool readersOnly) {
  benchdocs::WriteReader(reader, dir + name + "-start", {text.chapter});
  if (readersOnly) return;
  benchdocs::WriteFile(dir + name + ".txt", text.plain);
  benchdocs::WriteFile(dir + name + ".info",
                       benchdocs::InfoFile(name + ".info", {"Top"}, {text.plain}));
}

}  // namespace

int main(int argc, char** argv) {
  const bool readersOnly = argc == 4 && std::string(argv[3]) == "--readers";
  if (argc != 3 && !readersOnly) {
    std::fprintf(stderr, "usage: %s READER OUTDIR [--readers]\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint8_t> reader = benchdocs::ReadReader(argv[1]);
  if (reader.empty()) return 1;
  const std::string dir = std::string(argv[2]) + "/";
  WriteAll(
      reader, dir, "big",
      MakeText("Un chapitre de 100 Mo", kBigLines, [](int i) { return benchdocs::BigLine(i); }),
      readersOnly);
  WriteAll(reader, dir, "ones",
           MakeText("Un million de lignes", kOneCharacterLines,
                    [](int i) {
                      const std::string letter(1, static_cast<char>('a' + i % 26));
                      return benchdocs::Line{letter, letter};
                    }),
           readersOnly);
  return 0;
}
