// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/doc_writer.h"

#include <algorithm>
#include <cstring>

namespace authoring {
namespace {

// Turns chapters into the bytes of a document. Chapter's methods check lines and gather them in a
// plain body; LayOut settles the directory order and the body positions; StreamDocument then hands
// out header and directory, followed by the scrambled bodies. BuildDocument collects those pieces
// in memory, and AppendDocument sets them behind an executable image. The chapters must not change
// between LayOut and StreamDocument, because the positions come from the body sizes. Refusals are
// thrown as WriteError, while a sink's failure is returned as text.
constexpr char kBlank = ' ';

char Byte(std::uint8_t b) {
  return static_cast<char>(b);
}

// The result has exactly kNameSize bytes, which PutEntry's copy relies on. Padding also decides
// equality: "A" and "A " become the same name and count as duplicates in a sorted directory.
std::string PaddedName(std::string_view name) {
  if (name.size() > DocFormat::kNameSize)
    throw WriteError("chapter name longer than 20: " + std::string(name));
  if (name.find('\0') != std::string_view::npos) throw WriteError("NUL in a chapter name");
  std::string padded(name);
  padded.resize(DocFormat::kNameSize, kBlank);
  return padded;
}

// Unsigned byte order, as the reader bisects.
bool NameLess(const std::string& a, const std::string& b) {
  // Where char is signed, a CP437 letter such as 82h would compare as -126 and sort before the
  // ASCII letters; the casts prevent that.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// A line the reader reads back as written: NULs only as colour attributes,
// no colour code left without its attribute, room for the terminator.
void CheckLine(std::string_view line) {
  if (line.size() > kMaxWrittenLine) throw WriteError("line longer than 219 bytes");
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A NUL straight after a colour code passes as attribute 0. At index 0 there is no byte before
    // it to look at, hence the separate test.
    if (line[i] == '\0' && (i == 0 || line[i - 1] != Byte(DocFormat::kColourCode))) {
      throw WriteError("NUL in a line outside a colour code");
    }
  }
  // The terminator added after the line would be taken for the missing attribute, and the line
  // would run on into the next.
  if (!line.empty() && line.back() == Byte(DocFormat::kColourCode)) {
    throw WriteError("colour code without its attribute at the end of a line");
  }
}

// The first byte decides a line's kind, so such text would read back as a tag or end line. Kept
// out of CheckLine because Tag and End pass their marks through Line.
void CheckTextStart(std::string_view line) {
  if (line.empty()) return;
  const auto first = static_cast<std::uint8_t>(line.front());
  if (first == DocFormat::kTagMark || first == DocFormat::kEndMark) {
    throw WriteError("a text line cannot start with F0h or FEh");
  }
}

// Low byte first: 1234h is stored as 34h, 12h. The buffer must already reach at + 1, as nothing
// grows here.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLong(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  PutWord(out, at, static_cast<std::uint16_t>(value));
  PutWord(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Writes the entry in place at offset at, within a buffer already sized for the whole directory.
// Bytes that no field covers keep the buffer's zeros.
void PutEntry(std::vector<std::uint8_t>& out, std::size_t at, const ChapterEntry& e,
              std::uint32_t bodyPosition) {
  using namespace DocFormat;
  const std::string name = PaddedName(e.name);
  std::memcpy(out.data() + at + kName, name.data(), kNameSize);
  PutLong(out, at + kBodyPosition, bodyPosition);
  out[at + kKind] = static_cast<std::uint8_t>(e.kind);
  out[at + kReserved] = e.reserved;
  out[at + kBackgroundNo] = e.backgroundNo;
  out[at + kFrameStyle] = e.frameStyle;
  out[at + kFrameShadow] = e.frameShadow;
  const std::pair<std::size_t, std::uint16_t> words[] = {
      {kFrameTop, e.frameTop},
      {kFrameLeft, e.frameLeft},
      {kFrameBottom, e.frameBottom},
      {kFrameRight, e.frameRight},
      {kFrameAttrTopLeft, e.frameAttrTopLeft},
      {kFrameAttrBottomRight, e.frameAttrBottomRight},
      {kTextAttr, e.textAttr},
      {kSelectedLinkAttr, e.selectedLinkAttr},
      {kLinkAttr, e.linkAttr},
      {kPrintable, e.printable},
      {kCounterRow, e.counterRow},
      {kCounterCol, e.counterCol},
      {kCounterAttr, e.counterAttr},
      {kTitleRow, e.titleRow},
      {kTitleCol, e.titleCol},
      {kTitleAttr, e.titleAttr},
      {kLinkOpen, e.linkOpen},
      {kLinkClose, e.linkClose},
  };
  for (const auto& [offset, value] : words)
    PutWord(out, at + offset, value);
  out[at + kShowMarks] = e.showMarks;
}

void PutHeader(std::vector<std::uint8_t>& out, const Damage& damage, std::uint32_t directoryEnd) {
  using namespace DocFormat;
  std::string ident(kIdentPrefix);
  ident += damage.version;
  ident += kIdentTrailer;
  // Pads a short identification and cuts a long one, so a version text of any length given through
  // Damage leaves the following fields where they belong.
  ident.resize(kIdentLength, kBlank);
  std::memcpy(out.data(), ident.data(), kIdentLength);
  out[kIdentLength] = damage.byte35;
  std::copy(damage.bytes36to38.begin(), damage.bytes36to38.end(), out.begin() + kIdentLength + 1);
  PutLong(out, kIdentField, directoryEnd);
  std::fill_n(out.begin() + kIdentField + kDirectoryEndSize, kFillerSize,
              static_cast<std::uint8_t>(kFillerChar));
}

// Gives, for each directory slot, the index of its chapter: names "B", "A" yield 1, 0. Unsorted,
// the chapters keep their own order and duplicate names are let through.
std::vector<std::size_t> DirectoryOrder(const std::vector<Chapter>& chapters, bool sort) {
  std::vector<std::size_t> order(chapters.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  if (!sort) return order;
  std::vector<std::string> names;
  for (const Chapter& c : chapters)
    names.push_back(PaddedName(c.entry().name));
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return NameLess(names[a], names[b]); });
  // Equal names are neighbours once sorted, so comparing each with the one before finds any
  // duplicate.
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (names[order[i - 1]] == names[order[i]])
      throw WriteError("two chapters named " + chapters[order[i]].entry().name);
  }
  return order;
}

// Takes 64 bits so that the sum is tested before it is narrowed; a wrapped position would point
// into the wrong place.
std::uint32_t Position(std::uint64_t at) {
  if (at > UINT32_MAX) throw WriteError("document beyond 4 GiB");
  return static_cast<std::uint32_t>(at);
}

}  // namespace

std::string Colour(std::uint8_t attr) {
  // The list form keeps both bytes even when attr is 0; building from a C string would stop at
  // that NUL.
  return {Byte(DocFormat::kColourCode), Byte(attr)};
}

std::string Tab() {
  return {Byte(DocFormat::kTabCode)};
}

// A count of 0 puts a NUL in the line, which CheckLine accepts only straight after a colour code.
std::string Run(std::uint8_t count, char character) {
  return {Byte(DocFormat::kRunCode), Byte(count), character};
}

std::string Link(std::string_view text, char open, char close, std::string_view target) {
  std::string link(1, open);
  link += text;
  if (!target.empty()) {
    link += Byte(DocFormat::kTagMark);
    link += target;
  }
  link += close;
  return link;
}

Chapter& Chapter::Line(std::string_view line) {
  // Checked before anything is appended, so a refused line leaves the body as it was.
  CheckLine(line);
  body_ += line;
  body_ += Byte(DocFormat::kLineEnd);
  return *this;
}

Chapter& Chapter::Lines(std::string stored) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // A NUL after a colour code is its attribute, not a line end: in 'A', colour code, 0, 0 the
    // first NUL belongs to the colour and the second ends a line of three bytes. Testing i against
    // start also avoids reading before the string.
    const bool attribute = i > start && stored[i - 1] == Byte(DocFormat::kColourCode);
    if (stored[i] != Byte(DocFormat::kLineEnd) || attribute) continue;
    CheckLine(std::string_view(stored).substr(start, i - start));
    start = i + 1;
  }
  // All lines have been checked by now and body_ is still untouched, so a throw up to here leaves
  // the chapter unchanged. An empty string passes and adds nothing.
  if (start != stored.size()) throw WriteError("lines not ended");
  // In front of them, in the room they were given (else in a buffer just as big).
  if (stored.capacity() < stored.size() + body_.size())
    stored.reserve(stored.size() + body_.size());
  // The earlier body goes in front of the new lines, and the joined buffer then becomes the body;
  // this saves holding a second copy of a large text.
  stored.insert(0, body_);
  body_ = std::move(stored);
  return *this;
}

// The mark, three letters and blank count towards the line limit: of 219 bytes, 214 remain for the
// argument.
Chapter& Chapter::Tag(std::string_view tag, std::string_view argument) {
  if (tag.size() != DocFormat::kTagNameSize) throw WriteError("a tag has three letters");
  std::string line(1, Byte(DocFormat::kTagMark));
  line += tag;
  if (!argument.empty()) {
    line += kBlank;
    line += argument;
  }
  return Line(line);
}

Chapter& Chapter::Text(std::string_view line) {
  CheckTextStart(line);
  return Line(line);
}

Chapter& Chapter::End(std::string_view text) {
  return Line(std::string(1, Byte(DocFormat::kEndMark)) + std::string(text));
}

// With terminated false the line stays open, and whatever is added next continues it.
Chapter& Chapter::Raw(std::string_view bytes, bool terminated) {
  body_ += bytes;
  if (terminated) body_ += Byte(DocFormat::kLineEnd);
  return *this;
}

DocumentLayout LayOut(const std::vector<Chapter>& chapters, std::uint32_t documentStart,
                      const Damage& damage) {
  using namespace DocFormat;
  DocumentLayout layout;
  layout.documentStart = documentStart;
  layout.order = DirectoryOrder(chapters, damage.sortDirectory);
  // Needed although sorting pads the names too: with sortDirectory off, DirectoryOrder returns
  // before looking at them.
  for (const Chapter& c : chapters)
    PaddedName(c.entry().name);  // refused before anything is written
  // The bodies in the order given (a source's order), after the directory.
  std::uint64_t at = kHeaderSize + kEntrySize * chapters.size();
  for (const Chapter& c : chapters) {
    // Positions count from the start of the file, not of the document. With bodies of 100 and 50
    // bytes, the second position is 100 past the first.
    layout.positions.push_back(Position(documentStart + at));
    at += c.body().size();
  }
  // Called for its check alone: the last body may start within 32 bits and still end beyond them.
  Position(documentStart + at);
  layout.size = at;
  return layout;
}

std::optional<std::string> StreamDocument(const std::vector<Chapter>& chapters,
                                          const DocumentLayout& layout, const PieceSink& sink,
                                          const Damage& damage) {
  using namespace DocFormat;
  const std::size_t directoryBytes = kEntrySize * chapters.size();
  std::vector<std::uint8_t> head(kHeaderSize + directoryBytes);
  // The directory ends where the first body starts, counted in the file. The sum is signed so that
  // the shift may be negative.
  const std::int64_t directoryEnd =
      static_cast<std::int64_t>(layout.documentStart + head.size()) + damage.directoryEndShift;
  PutHeader(head, damage, static_cast<std::uint32_t>(directoryEnd));
  for (std::size_t i = 0; i < layout.order.size(); ++i) {
    const std::size_t c = layout.order[i];
    // The entry goes to slot i, but its position is looked up by chapter, since the bodies keep
    // the given order.
    PutEntry(head, kHeaderSize + i * kEntrySize, chapters[c].entry(), layout.positions[c]);
  }
  if (auto problem = sink(head)) return problem;
  constexpr std::size_t kPiece = 64 * 1024;
  std::vector<std::uint8_t> piece;
  for (const Chapter& c : chapters) {
    const std::string& body = c.body();
    // A body of 150000 bytes goes out as 65536, 65536 and 18928. The buffer is reused, so a sink
    // must be done with a piece when it returns.
    for (std::size_t from = 0; from < body.size(); from += kPiece) {
      const std::size_t n = std::min(kPiece, body.size() - from);
      piece.resize(n);
      // Each byte is XORed with the same key, so piece boundaries do not affect the result, and
      // the chapter's own body stays readable.
      std::transform(body.begin() + static_cast<std::ptrdiff_t>(from),
                     body.begin() + static_cast<std::ptrdiff_t>(from + n), piece.begin(),
                     [](char b) { return static_cast<std::uint8_t>(b) ^ kScrambleKey; });
      if (auto problem = sink(piece)) return problem;
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> BuildDocument(const std::vector<Chapter>& chapters,
                                        std::uint32_t documentStart, const Damage& damage) {
  const DocumentLayout layout = LayOut(chapters, documentStart, damage);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(layout.size));
  // This sink cannot report a problem, so the result is dropped. Damage's cutTo is not applied
  // here but in AppendDocument, where the whole file is known.
  static_cast<void>(StreamDocument(
      chapters, layout,
      [&out](std::span<const std::uint8_t> piece) -> std::optional<std::string> {
        out.insert(out.end(), piece.begin(), piece.end());
        return std::nullopt;
      },
      damage));
  return out;
}

std::uint64_t ImageLength(std::span<const std::uint8_t> file) {
  if (DocFormat::StartsBare(file)) return 0;
  auto startsWith = [file](std::span<const std::uint8_t> magic) {
    return file.size() >= magic.size() && std::equal(magic.begin(), magic.end(), file.begin());
  };
  if (startsWith(DocFormat::kElfMagic)) {
    auto readAt = [file](std::uint64_t at, std::span<std::uint8_t> bytes) -> std::size_t {
      // Reads past the end give 0 or a short count, so offsets taken from the header cannot lead
      // outside the file.
      if (at >= file.size()) return 0;
      const std::size_t n = std::min<std::size_t>(bytes.size(), file.size() - at);
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), n, bytes.begin());
      return n;
    };
    const auto end = DocFormat::ElfImageEnd(readAt);
    if (!end) throw WriteError("unreadable ELF header");
    return *end;
  }
  // Six bytes are needed because the words at 2 and 4 reach up to byte 5.
  if (startsWith(DocFormat::kMzMagic) && file.size() >= 6) {
    const auto word = [file](std::size_t at) {
      return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
    };
    const std::int64_t length = DocFormat::MzImageLength(word(2), word(4));
    if (length < 0) throw WriteError("impossible MZ header");
    return static_cast<std::uint64_t>(length);
  }
  throw WriteError("not an MZ or ELF executable, nor a bare document");
}

std::vector<std::uint8_t> AppendDocument(std::span<const std::uint8_t> file,
                                         const std::vector<Chapter>& chapters,
                                         const Damage& damage) {
  const std::uint64_t length = ImageLength(file);
  // Without this the copy below would read past the end of file. For a bare document the length is
  // 0, so nothing of the old file is kept.
  if (length > file.size()) throw WriteError("the image is shorter than its header says");
  std::vector<std::uint8_t> out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
  const std::vector<std::uint8_t> document = BuildDocument(chapters, Position(length), damage);
  out.insert(out.end(), document.begin(), document.end());
  // The minimum lets cutTo only shorten; a larger value would make resize add zeros.
  if (damage.cutTo) out.resize(std::min(out.size(), *damage.cutTo));
  return out;
}

std::vector<std::uint8_t> MzImage(std::size_t length) {
  constexpr std::size_t kPage = 512, kHeaderParagraphs = 2, kMinimum = 32;
  // The page count is stored in one word, which sets the upper bound; the lower one is the header
  // itself, two paragraphs of 16 bytes.
  if (length < kMinimum || length > 0xFFFF * kPage)
    throw WriteError("MZ image length out of range");
  std::vector<std::uint8_t> image(length, 0);
  image[0] = 'M';
  image[1] = 'Z';
  // The bytes used in the last page, then the pages rounded up: length 1000 gives 488 and 2, while
  // 1024 gives 0 and 2, where 0 means a full last page.
  PutWord(image, 2, static_cast<std::uint16_t>(length % kPage));
  PutWord(image, 4, static_cast<std::uint16_t>((length + kPage - 1) / kPage));
  PutWord(image, 8, kHeaderParagraphs);
  return image;
}

}  // namespace authoring
