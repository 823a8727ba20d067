// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "document/directory.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>

#include "document/container.h"
#include "document/format.h"
#include "document/loader_hooks.h"

namespace Document {
namespace {

using MemvVars::Cardinal;
using MemvVars::ChapterName;
using MemvVars::ChapterRecord;
using Entry = std::array<std::uint8_t, DocFormat::kEntrySize>;

constexpr char kBlank = ' ';
constexpr std::uint8_t kPrintableBit = 0x01;

// Ties an offset in the entry's bytes to the record field it fills, so DecodeEntry can walk a
// table. The table a row stands in decides whether one byte or two are read.
struct WordField {
  std::size_t offset;
  Cardinal ChapterRecord::*field;
};

// The two-byte fields, in the entry's order.
constexpr WordField kWordFields[] = {
    {DocFormat::kFrameTop, &ChapterRecord::frameTop},
    {DocFormat::kFrameLeft, &ChapterRecord::frameLeft},
    {DocFormat::kFrameBottom, &ChapterRecord::frameBottom},
    {DocFormat::kFrameRight, &ChapterRecord::frameRight},
    {DocFormat::kFrameAttrTopLeft, &ChapterRecord::frameAttrTopLeft},
    {DocFormat::kFrameAttrBottomRight, &ChapterRecord::frameAttrBottomRight},
    {DocFormat::kTextAttr, &ChapterRecord::textAttr},
    {DocFormat::kSelectedLinkAttr, &ChapterRecord::selectedLinkAttr},
    {DocFormat::kLinkAttr, &ChapterRecord::linkAttr},
    {DocFormat::kCounterRow, &ChapterRecord::counterRow},
    {DocFormat::kCounterCol, &ChapterRecord::counterCol},
    {DocFormat::kCounterAttr, &ChapterRecord::counterAttr},
    {DocFormat::kTitleRow, &ChapterRecord::titleRow},
    {DocFormat::kTitleCol, &ChapterRecord::titleCol},
    {DocFormat::kTitleAttr, &ChapterRecord::titleAttr},
    {DocFormat::kLinkOpen, &ChapterRecord::linkOpen},
    {DocFormat::kLinkClose, &ChapterRecord::linkClose},
};

// One-byte fields kept in 16-bit record fields.
constexpr WordField kByteFields[] = {
    {DocFormat::kFrameStyle, &ChapterRecord::frameStyle},
    {DocFormat::kFrameShadow, &ChapterRecord::frameShadow},
};

// Low byte first: 0x2C then 0x01 gives 0x012C, 300. Nothing is checked here, so at + 1 must lie
// inside the entry.
Cardinal Word(const Entry& e, std::size_t at) {
  return static_cast<Cardinal>(e[at] | e[at + 1] << 8);
}

// The upper word is widened before the shift, which keeps the arithmetic unsigned and 32 bits
// wide.
std::uint32_t Long(const Entry& e, std::size_t at) {
  return static_cast<std::uint32_t>(Word(e, at)) | static_cast<std::uint32_t>(Word(e, at + 2))
                                                       << 16;
}

// Cut to 20 characters and blank-padded.
ChapterName SearchKey(std::string_view name) {
  ChapterName key(name);
  // CompareNames ranks a shorter name below a longer one that starts with it, so an unpadded key
  // would not equal a 20-character entry name.
  while (key.size() < MemvVars::kNameLength)
    key.push_back(kBlank);
  return key;
}

// Byte order of unsigned codes; a prefix is smaller.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Without the unsigned casts a code such as 0x82 could count as negative and sort before the
    // letters, and the bisection would turn the wrong way.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The first matching pair wins and its replacement is not looked up again: with A to B and B to C,
// A becomes B. A key without a pair stays as it is.
void ApplyAliases(ChapterName& key) {
  const ChapterRecord& shown = MemvVars::chapter;
  for (std::size_t i = 0; i < MemvVars::kAliasPairs; ++i) {
    if (key == shown.aliasFrom[i]) {
      key = shown.aliasTo[i];
      return;
    }
  }
}

// The entry with key, by bisection over entries 1..count.
bool Bisect(const ChapterName& key, std::uint32_t count, std::uint32_t& bodyPosition) {
  // Signed, because hi drops to 0 when the key sorts before entry 1, and that has to end the loop.
  std::int64_t lo = 1, hi = count;
  while (lo <= hi) {
    const std::int64_t mid = (lo + hi) / 2;
    // Entries count from 1, so entry 3 starts 2 * 66 = 132 bytes after directoryStart.
    const std::uint64_t at =
        MemvVars::directoryStart + std::uint64_t(mid - 1) * DocFormat::kEntrySize;
    // Each probe overwrites foundEntry, so after a failed search it holds the last entry probed.
    // An entry that cannot be read has an empty name, which ranks below a non-empty key: the
    // search moves up and still ends.
    ReadDirectoryEntry(static_cast<std::uint32_t>(std::min<std::uint64_t>(at, UINT32_MAX)),
                       bodyPosition);
    const int order = CompareNames(key, MemvVars::foundEntry.name);
    if (order == 0) return true;
    if (order < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return false;
}

void ReportMissing(const ChapterName& key) {
  // The key is shown as it was searched for, after padding and aliases, not as the caller spelled
  // it.
  std::string message(key.view());
  message.append(kNotAChapter);
  LoaderHooks::MissingChapter(message);
}

}  // namespace

// The entry's bytes into foundEntry and bodyPosition: got of them came from the file.
void DecodeEntry(const Entry& e, std::size_t got, std::uint32_t& bodyPosition) {
  ChapterRecord& entry = MemvVars::foundEntry;
  // A field counts only when all its bytes arrived. With got at 40, the word at 37 is taken, but
  // the one at 39 would need 41 bytes and keeps its old value.
  auto delivered = [got](std::size_t offset, std::size_t size) { return offset + size <= got; };
  const std::size_t nameBytes = std::min(got, DocFormat::kNameSize);
  // Assigned even on a short read, unlike the other fields, so an earlier entry's name cannot pass
  // for this one's.
  entry.name.assign(std::string_view(reinterpret_cast<const char*>(e.data()), nameBytes));
  if (delivered(DocFormat::kBodyPosition, 4)) bodyPosition = Long(e, DocFormat::kBodyPosition);
  if (delivered(DocFormat::kKind, 1)) entry.kind = static_cast<char>(e[DocFormat::kKind]);
  if (delivered(DocFormat::kBackgroundNo, 1)) entry.backgroundNo = e[DocFormat::kBackgroundNo];
  for (const WordField& f : kByteFields) {
    if (delivered(f.offset, 1)) entry.*f.field = e[f.offset];
  }
  for (const WordField& f : kWordFields) {
    if (delivered(f.offset, 2)) entry.*f.field = Word(e, f.offset);
  }
  if (delivered(DocFormat::kPrintable, 2)) {
    // Only bit 0 of the low byte decides: a word of 2 reads as not printable, 3 as printable.
    entry.printable = (e[DocFormat::kPrintable] & kPrintableBit) != 0;
  }
  if (delivered(DocFormat::kShowMarks, 1)) entry.showMarks = e[DocFormat::kShowMarks] != 0;
}

void ReadDirectoryEntry(std::uint32_t position, std::uint32_t& bodyPosition) {
  Entry e{};
  const std::size_t got = ReadAt(position, e);
  ++entriesRead;
  DecodeEntry(e, got, bodyPosition);
}

// Entries share the one foundEntry, so visit must copy what it wants to keep before it returns. A
// buffer smaller than one entry, or an empty directory, leads to no visits.
void ReadEveryEntry(std::span<std::uint8_t> buffer,
                    const std::function<void(std::uint32_t, std::uint32_t)>& visit) {
  constexpr std::size_t kSize = DocFormat::kEntrySize;
  const std::size_t perBlock = buffer.size() / kSize;
  // The bounds are compared before the unsigned subtraction below, which would wrap to a huge
  // count if the end came first.
  if (perBlock == 0 || MemvVars::directoryEnd <= MemvVars::directoryStart) return;
  // A partial entry at the end is left out: 200 bytes hold 3 entries.
  const std::uint32_t count = (MemvVars::directoryEnd - MemvVars::directoryStart) / kSize;
  for (std::uint32_t k = 0; k < count;) {
    const std::uint32_t position = MemvVars::directoryStart + k * static_cast<std::uint32_t>(kSize);
    const auto block = static_cast<std::uint32_t>(std::min<std::size_t>(perBlock, count - k));
    const std::size_t got = ReadAt(position, buffer.first(block * kSize));
    entriesRead += block;
    // k advances here, not in the outer loop's header; position was fixed before, so the entry's
    // place is counted from i.
    for (std::uint32_t i = 0; i < block; ++i, ++k) {
      Entry e{};
      // A short read still visits the whole block. If 100 bytes arrive, entry 0 gets 66, entry 1
      // gets 34, and entry 2 gets none, so its name is empty and its body position 0.
      const std::size_t from = std::min<std::size_t>(got, i * kSize);
      const std::size_t bytes = std::min(got - from, kSize);
      std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(from), bytes, e.begin());
      std::uint32_t body = 0;
      DecodeEntry(e, bytes, body);
      visit(position + i * static_cast<std::uint32_t>(kSize), body);
    }
  }
}

bool FindChapter(std::string_view name, bool report, std::uint32_t& ref) {
  ChapterName key = SearchKey(name);
  // Aliases are matched against the padded key, so the padding has to come first.
  ApplyAliases(key);
  // Signed 64-bit, so an end before the start gives a negative size and the search is skipped.
  const std::int64_t size = std::int64_t{MemvVars::directoryEnd} - MemvVars::directoryStart;
  std::uint32_t bodyPosition = 0;
  bool found = false;
  if (size >= std::int64_t{DocFormat::kEntrySize}) {
    found = Bisect(key, static_cast<std::uint32_t>(size / std::int64_t{DocFormat::kEntrySize}),
                   bodyPosition);
  }
  if (found) {
    // The probes write to a local, so ref takes a position only from the matching entry.
    ref = bodyPosition;
    return true;
  }
  ref = 0;
  if (report) ReportMissing(key);
  return false;
}

}  // namespace Document
