// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Writes hypertext documents: chapter entries and bodies, the sorted
// directory, scrambled bodies, appended to an executable image (MZ or ELF).
// A raw mode writes damaged documents on purpose, for tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/format.h"

namespace authoring {

// A document the writer refuses to write.
class WriteError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Every field of a directory entry; texts are CP437.
struct ChapterEntry {
  std::string name;  // at most 20 characters, blank-padded when written
  char kind = DocFormat::kTextChapter;
  std::uint8_t reserved = 0;
  std::uint8_t backgroundNo = 0;  // n: chapter "Fond" + three digits is shown first
  std::uint8_t frameStyle = 1;
  std::uint8_t frameShadow = 0;
  std::uint16_t frameTop = 2, frameLeft = 1, frameBottom = 24, frameRight = 80;
  std::uint16_t frameAttrTopLeft = 0x1F, frameAttrBottomRight = 0x1F;
  std::uint16_t textAttr = 0x1E;
  std::uint16_t selectedLinkAttr = 0x4F, linkAttr = 0x1B;
  std::uint16_t printable = 1;
  std::uint16_t counterRow = 0, counterCol = 0, counterAttr = 0;
  std::uint16_t titleRow = 0, titleCol = 0, titleAttr = 0;
  std::uint16_t linkOpen = '[', linkClose = ']';
  std::uint8_t showMarks = 0;
};

// In-line codes of text lines.
std::string Colour(std::uint8_t attr);
std::string Tab();
std::string Run(std::uint8_t count, char character);
// A link to the chapter named by its text, or to a hidden target.
std::string Link(std::string_view text, char open, char close, std::string_view target = {});

// Text lines hold at most this many bytes (a line of 220 would leave its
// terminator to start an empty line).
inline constexpr std::size_t kMaxWrittenLine = DocFormat::kMaxLineBytes - 1;

class Chapter {
 public:
  explicit Chapter(ChapterEntry entry) : entry_(std::move(entry)) {}

  // A tag line: tag is three letters ("TIT", "AL1", "BRF", ...).
  Chapter& Tag(std::string_view tag, std::string_view argument = {});
  Chapter& Text(std::string_view line);
  // The end line; every body needs one, after at least one text line.
  Chapter& End(std::string_view text = {});
  // A line as stored, of any kind (its first byte decides), checked like the others.
  Chapter& Line(std::string_view line);
  // Lines as stored, each followed by its end (a NUL not after the colour
  // code), each checked as Line checks it; taken over rather than copied.
  Chapter& Lines(std::string stored);
  // Bytes written as given and unchecked (raw mode); terminated adds the NUL.
  Chapter& Raw(std::string_view bytes, bool terminated = true);

  const ChapterEntry& entry() const { return entry_; }
  // The body before scrambling.
  const std::string& body() const { return body_; }

 private:
  ChapterEntry entry_;
  std::string body_;
};

// Damage written on purpose (raw mode); the defaults write a sound document.
struct Damage {
  std::string version = std::string(DocFormat::kFormatVersion);
  std::uint8_t byte35 = 0;                    // the byte after the identification text
  std::array<std::uint8_t, 3> bytes36to38{};  // not examined by the reader
  std::int64_t directoryEndShift = 0;         // added to the true directoryEnd
  bool sortDirectory = true;
  std::optional<std::size_t> cutTo;  // the whole file cut to this length
};

// Header, directory and scrambled bodies of a document that starts at
// documentStart in its file: the directory sorted by name, the bodies in the
// order of chapters (a source's order, which a dump gives back).
std::vector<std::uint8_t> BuildDocument(const std::vector<Chapter>& chapters,
                                        std::uint32_t documentStart, const Damage& damage = {});

// Where a document's parts go, worked out (and refused with WriteError)
// before a byte of it is written.
struct DocumentLayout {
  std::uint32_t documentStart = 0;
  std::vector<std::size_t> order;        // the chapters in the directory's order
  std::vector<std::uint32_t> positions;  // each chapter's body, in the file
  std::uint64_t size = 0;                // the document's bytes
};
DocumentLayout LayOut(const std::vector<Chapter>& chapters, std::uint32_t documentStart,
                      const Damage& damage = {});

// Takes the document's bytes piece by piece; what went wrong, or nothing.
using PieceSink = std::function<std::optional<std::string>(std::span<const std::uint8_t>)>;
// The same bytes as BuildDocument, handed over a few kilobytes at a time,
// so that a large document is written without being held whole.
std::optional<std::string> StreamDocument(const std::vector<Chapter>& chapters,
                                          const DocumentLayout& layout, const PieceSink& sink,
                                          const Damage& damage = {});

// Where the executable image ends, by its MZ or ELF header; 0 for a bare
// document (the header at offset 0).
std::uint64_t ImageLength(std::span<const std::uint8_t> file);

// The image (cut to its length, dropping any document already behind it)
// followed by the document.
std::vector<std::uint8_t> AppendDocument(std::span<const std::uint8_t> file,
                                         const std::vector<Chapter>& chapters,
                                         const Damage& damage = {});

// A bare MZ image of length bytes whose header states that length.
std::vector<std::uint8_t> MzImage(std::size_t length);

}  // namespace authoring
