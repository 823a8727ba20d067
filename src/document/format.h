// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The layout of a document appended to the reader's executable, shared by
// the reader and by every tool that writes documents (docs/format.md).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace DocFormat {

// Identification text: prefix, format version, trailer; NULs fill the field.
inline constexpr std::string_view kIdentPrefix = "TEXOPAL V";
inline constexpr std::string_view kFormatVersion = "2.46";
inline constexpr std::string_view kIdentTrailer = " - Hypertexte PAGIRANT";
inline constexpr std::size_t kIdentLength = 35;
static_assert(kIdentPrefix.size() + kFormatVersion.size() + kIdentTrailer.size() == kIdentLength);

// Header: identification field, directoryEnd, filler.
inline constexpr std::size_t kIdentField = 39;
inline constexpr std::size_t kDirectoryEndSize = 4;
inline constexpr std::size_t kFillerSize = 16;
inline constexpr char kFillerChar = '/';
inline constexpr std::size_t kHeaderSize = kIdentField + kDirectoryEndSize + kFillerSize;
static_assert(kHeaderSize == 59);

// Every body byte is combined with this key by exclusive-or.
inline constexpr std::uint8_t kScrambleKey = 0xA7;

// Directory entry: 66 bytes, fields at these offsets.
inline constexpr std::size_t kEntrySize = 66;
inline constexpr std::size_t kNameSize = 20;
enum EntryOffset : std::size_t {
  kName = 0,
  kBodyPosition = 20,
  kKind = 24,
  kReserved = 25,
  kBackgroundNo = 26,
  kFrameStyle = 27,
  kFrameShadow = 28,
  kFrameTop = 29,
  kFrameLeft = 31,
  kFrameBottom = 33,
  kFrameRight = 35,
  kFrameAttrTopLeft = 37,
  kFrameAttrBottomRight = 39,
  kTextAttr = 41,
  kSelectedLinkAttr = 43,
  kLinkAttr = 45,
  kPrintable = 47,
  kCounterRow = 49,
  kCounterCol = 51,
  kCounterAttr = 53,
  kTitleRow = 55,
  kTitleCol = 57,
  kTitleAttr = 59,
  kLinkOpen = 61,
  kLinkClose = 63,
  kShowMarks = 65,
};

// A background chapter, drawn under the chapter whose entry names its
// number (1..255): this prefix and the number in three digits, Fond007.
inline constexpr std::string_view kBackgroundPrefix = "Fond";
inline constexpr std::size_t kBackgroundDigits = 3;
inline std::string BackgroundName(std::uint8_t number) {
  std::string name(kBackgroundPrefix);
  name += static_cast<char>('0' + number / 100);
  name += static_cast<char>('0' + number / 10 % 10);
  name += static_cast<char>('0' + number % 10);
  return name;
}

// Chapter kinds.
inline constexpr char kTextChapter = 'T';
inline constexpr char kNoteChapter = 'N';
inline constexpr char kScriptChapter = 'E';

// Body lines (unscrambled): each ends with a NUL, except that a NUL right
// after a colour code is that code's attribute.
inline constexpr std::uint8_t kLineEnd = 0x00;
inline constexpr std::uint8_t kTagMark = 0xF0;  // first byte of a tag line; also splits a link
inline constexpr std::uint8_t kEndMark = 0xFE;  // first byte of the end line
inline constexpr std::uint8_t kColourCode = 0x0D;
inline constexpr std::uint8_t kTabCode = 0x09;
inline constexpr std::size_t kTabCells = 4;  // a tab shows as this many blanks
// A run: the code, a count and the character, for that many copies of it.
inline constexpr std::uint8_t kRunCode = 0xFF;
inline constexpr std::uint32_t kRunBytes = 3;
inline constexpr std::uint32_t kLongestRun = 255;
inline constexpr std::size_t kMaxLineBytes = 220;

// Tag lines: the mark, a name of three letters, a blank and the argument. A
// tag line of another name is passed over.
inline constexpr std::size_t kTagNameSize = 3;
enum class Tag : std::uint8_t {
  kTitle,
  kAuthor,
  kDate,
  kPrevious,
  kNext,
  kSeeAlso,
  kPageLength,
  kNoBar,
  kAlias,
};
// What follows a tag's name.
enum class TagArgument : std::uint8_t {
  kText,
  kChapter,    // a chapter's name
  kNumber,     // decimal digits
  kNone,       // the tag alone says it
  kAliasPair,  // NAME==CHAPTER: the lookup takes CHAPTER for NAME
};
// How many characters of the argument the reader keeps.
inline constexpr std::size_t kTitleKept = 60, kAuthorKept = 40, kDateKept = 10;
inline constexpr std::size_t kPageLengthDigits = 5;
inline constexpr std::size_t kAliasPairs = 10;
inline constexpr std::string_view kAliasSign = "==";
struct TagForm {
  Tag tag;
  std::string_view name;  // the alias pairs': "AL" and the pair's digit, 1..9 then 0
  TagArgument argument;
  std::size_t kept;
};
// The tags the reader knows, in the order texopal writes them.
inline constexpr std::array<TagForm, 9> kTags = {{
    {Tag::kTitle, "TIT", TagArgument::kText, kTitleKept},
    {Tag::kAuthor, "AUT", TagArgument::kText, kAuthorKept},
    {Tag::kDate, "DAT", TagArgument::kText, kDateKept},
    {Tag::kPrevious, "PDT", TagArgument::kChapter, kNameSize},
    {Tag::kNext, "SVT", TagArgument::kChapter, kNameSize},
    {Tag::kSeeAlso, "NOT", TagArgument::kChapter, kNameSize},
    {Tag::kPageLength, "NBL", TagArgument::kNumber, kPageLengthDigits},
    {Tag::kNoBar, "BRF", TagArgument::kNone, 0},
    {Tag::kAlias, "AL", TagArgument::kAliasPair, kNameSize},
}};
constexpr bool TagsInTheirOrder() {
  for (std::size_t k = 0; k < kTags.size(); ++k) {
    if (kTags[k].tag != static_cast<Tag>(k)) return false;
  }
  return true;
}
static_assert(TagsInTheirOrder());
constexpr const TagForm& FormOf(Tag tag) {
  return kTags[static_cast<std::size_t>(tag)];
}
// The form of a tag line's name (three letters); none for a name the reader
// does not know.
constexpr const TagForm* TagNamed(std::string_view name) {
  if (name.size() != kTagNameSize) return nullptr;
  for (const TagForm& form : kTags) {
    if (form.argument == TagArgument::kAliasPair) {
      if (name.starts_with(form.name) && name.back() >= '0' && name.back() <= '9') return &form;
    } else if (name == form.name) {
      return &form;
    }
  }
  return nullptr;
}
// The alias pair n (0 for the first), as its tag names it.
constexpr char AliasDigit(std::size_t n) {
  return static_cast<char>('0' + (n + 1) % kAliasPairs);
}

// Image length of an MZ executable from the header words at offsets 2 and 4;
// negative when the header is impossible.
inline constexpr std::int64_t MzImageLength(std::uint16_t lastPageBytes, std::uint16_t pageCount) {
  constexpr std::int64_t kPage = 512;
  if (lastPageBytes == 0) return kPage * pageCount;
  return kPage * pageCount - (kPage - lastPageBytes);
}

inline constexpr std::array<std::uint8_t, 2> kMzMagic = {'M', 'Z'};
inline constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};

// A bare document has no image before it: its header is at offset 0, so the
// file starts with the identification text's prefix.
inline bool StartsBare(std::span<const std::uint8_t> first) {
  return first.size() >= kIdentPrefix.size() &&
         std::equal(kIdentPrefix.begin(), kIdentPrefix.end(), first.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// ELF image end: the furthest of the section header table's end and the
// segments' file ends. readAt(position, bytes) fills bytes from the file and
// returns how many it delivered. Only little-endian files are accepted.
template <typename ReadAt>
std::optional<std::uint64_t> ElfImageEnd(ReadAt readAt) {
  constexpr std::size_t kIdentSize = 16;
  constexpr std::uint8_t kClass32 = 1, kClass64 = 2, kLittleEndian = 1;
  std::array<std::uint8_t, 64> header{};
  if (readAt(0, std::span<std::uint8_t>(header)) < kIdentSize) return std::nullopt;
  const bool wide = header[4] == kClass64;
  if ((!wide && header[4] != kClass32) || header[5] != kLittleEndian) return std::nullopt;
  auto number = [](std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
      value = value << 8 | bytes[at + i];
    return value;
  };
  const std::size_t word = wide ? 8 : 4;
  const std::size_t headerSize = wide ? 64 : 52;
  if (readAt(0, std::span<std::uint8_t>(header).first(headerSize)) < headerSize)
    return std::nullopt;
  // e_entry, e_phoff and e_shoff are words from offset 24; e_flags and
  // e_ehsize come before the table sizes.
  const std::uint64_t phoff = number(header, 24 + word, word);
  const std::uint64_t shoff = number(header, 24 + 2 * word, word);
  const std::size_t tail = 24 + 3 * word + 4 + 2;
  const std::uint64_t phentsize = number(header, tail, 2);
  const std::uint64_t phnum = number(header, tail + 2, 2);
  const std::uint64_t shentsize = number(header, tail + 4, 2);
  const std::uint64_t shnum = number(header, tail + 6, 2);
  auto sum = [](std::uint64_t a, std::uint64_t b) {  // saturates: hostile offsets
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
  };
  std::uint64_t end = shnum == 0 ? headerSize : sum(shoff, shentsize * shnum);
  // p_offset and p_filesz inside one program header.
  const std::size_t offsetAt = wide ? 8 : 4, sizeAt = wide ? 32 : 16;
  if (phentsize < sizeAt + word) return phnum == 0 ? std::optional(end) : std::nullopt;
  std::array<std::uint8_t, 64> entry{};
  const std::size_t entryBytes = sizeAt + word;
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const auto got =
        readAt(sum(phoff, i * phentsize), std::span<std::uint8_t>(entry).first(entryBytes));
    if (got < entryBytes) return std::nullopt;
    end = std::max(end, sum(number(entry, offsetAt, word), number(entry, sizeAt, word)));
  }
  return end;
}

}  // namespace DocFormat
