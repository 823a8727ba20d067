// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/book_file.h"

#include <algorithm>
#include <cstring>

#include "document/format.h"

namespace texopal {
namespace {

using namespace DocFormat;

// Joins two bytes, low byte first: 34 12 gives 0x1234. Neither index is checked, so the caller
// must make sure that at + 1 lies inside the span.
std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The low word comes first, so 78 56 34 12 gives 0x12345678. The high word is widened before the
// shift, which keeps it out of signed int arithmetic.
std::uint32_t Long(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Word(b, at)) | static_cast<std::uint32_t>(Word(b, at + 2))
                                                       << 16;
}

// Expects a span of kEntrySize bytes; the offsets are read without a check.
authoring::ChapterEntry Entry(std::span<const std::uint8_t> e) {
  authoring::ChapterEntry entry;
  std::string name(reinterpret_cast<const char*>(e.data()), kNameSize);
  name = name.substr(0, name.find('\0'));
  // In a name of nothing but spaces, find_last_not_of returns npos, and npos + 1 wraps to 0, so
  // erase empties the string instead of throwing.
  name.erase(name.find_last_not_of(' ') + 1);
  entry.name = name;
  entry.kind = static_cast<char>(e[kKind]);
  entry.reserved = e[kReserved];
  entry.backgroundNo = e[kBackgroundNo];
  entry.frameStyle = e[kFrameStyle];
  entry.frameShadow = e[kFrameShadow];
  // Ties the offset of each 16-bit field to its place in the local entry. A new word field needs a
  // row here, or it keeps its default value.
  const std::pair<std::size_t, std::uint16_t*> words[] = {
      {kFrameTop, &entry.frameTop},
      {kFrameLeft, &entry.frameLeft},
      {kFrameBottom, &entry.frameBottom},
      {kFrameRight, &entry.frameRight},
      {kFrameAttrTopLeft, &entry.frameAttrTopLeft},
      {kFrameAttrBottomRight, &entry.frameAttrBottomRight},
      {kTextAttr, &entry.textAttr},
      {kSelectedLinkAttr, &entry.selectedLinkAttr},
      {kLinkAttr, &entry.linkAttr},
      {kPrintable, &entry.printable},
      {kCounterRow, &entry.counterRow},
      {kCounterCol, &entry.counterCol},
      {kCounterAttr, &entry.counterAttr},
      {kTitleRow, &entry.titleRow},
      {kTitleCol, &entry.titleCol},
      {kTitleAttr, &entry.titleAttr},
      {kLinkOpen, &entry.linkOpen},
      {kLinkClose, &entry.linkClose},
  };
  for (const auto& [offset, field] : words)
    *field = Word(e, offset);
  entry.showMarks = e[kShowMarks];
  return entry;
}

// The lines of a body: each ends at a NUL that no colour code takes, or
// after 220 bytes; the first end line closes the body, and a last line the
// file cuts off is dropped.
void ReadBody(std::span<const std::uint8_t> file, BookChapter& chapter) {
  // The position comes from the file itself. One at or past the file's end leaves the chapter
  // without lines and with ended false.
  std::uint64_t at = chapter.bodyPosition;
  std::string line;
  auto byte = [&](std::uint64_t i) { return static_cast<char>(file[i] ^ kScrambleKey); };
  while (at < file.size()) {
    line.clear();
    std::uint64_t i = at;
    bool complete = false;
    while (i < file.size() && line.size() < kMaxLineBytes) {
      const char c = byte(i++);
      // The byte after a colour code is its attribute, and an attribute may be 0, so a NUL there
      // belongs to the line and does not end it.
      const bool attribute = !line.empty() && static_cast<std::uint8_t>(line.back()) == kColourCode;
      if (c == '\0' && !attribute) {
        complete = true;
        break;
      }
      line += c;
    }
    // A full line needs no NUL. If one follows all the same, the next pass reads it as an empty
    // line.
    if (!complete && line.size() == kMaxLineBytes) complete = true;
    if (!complete) break;
    at = i;
    // Moves only past complete lines, so the bytes of a line the file cuts off stay outside the
    // body.
    chapter.bodyEnd = at;
    chapter.lines.push_back(line);
    if (!line.empty() && static_cast<std::uint8_t>(line.front()) == kEndMark) {
      chapter.ended = true;
      break;
    }
  }
}

}  // namespace

// Fails only on the image, the header or the directory's extent. A body that is cut short or lacks
// its end line is still returned, and shows as ended == false.
std::optional<Book> ReadBook(std::span<const std::uint8_t> file, std::string& why) {
  std::uint64_t start = 0;
  try {
    start = authoring::ImageLength(file);
  } catch (const authoring::WriteError& e) {
    why = e.what();
    return std::nullopt;
  }
  // Must come before the subspan below, which does not check its range.
  if (start + kHeaderSize > file.size()) {
    why = "no document behind the executable image";
    return std::nullopt;
  }
  const auto header = file.subspan(static_cast<std::size_t>(start), kHeaderSize);
  std::string ident(kIdentPrefix);
  ident += kFormatVersion;
  ident += kIdentTrailer;
  if (std::memcmp(header.data(), ident.data(), kIdentLength) != 0 || header[kIdentLength] != 0) {
    why =
        "no document of this reader behind the executable image (another version, another "
        "tool, or a file that was stripped or cut)";
    return std::nullopt;
  }
  Book book;
  book.documentStart = start;
  book.fileSize = file.size();
  book.directoryEnd = Long(header, kIdentField);
  const std::uint64_t directoryStart = start + kHeaderSize;
  // A directory end at or before its start gives a book without chapters, not an error. The
  // division drops a partial entry: room for two and a half entries yields two chapters.
  if (book.directoryEnd > directoryStart) {
    const std::uint64_t count = (book.directoryEnd - directoryStart) / kEntrySize;
    if (directoryStart + count * kEntrySize > file.size()) {
      why = "the directory runs past the end of the file";
      return std::nullopt;
    }
    for (std::uint64_t n = 0; n < count; ++n) {
      const auto e =
          file.subspan(static_cast<std::size_t>(directoryStart + n * kEntrySize), kEntrySize);
      BookChapter chapter;
      chapter.entry = Entry(e);
      chapter.bodyPosition = Long(e, kBodyPosition);
      // Starts level with bodyPosition, so a body without a complete line has length zero.
      chapter.bodyEnd = chapter.bodyPosition;
      ReadBody(file, chapter);
      book.chapters.push_back(std::move(chapter));
    }
  }
  return book;
}

}  // namespace texopal
