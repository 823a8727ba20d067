// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "picstub/elf_image.h"

namespace picstub {
namespace {

// Reads ELF fields at fixed offsets to answer two questions: where the image ends, which gives the
// data appended behind it, and where a named section lies. Both paths first call IsElf64Little,
// whose size check covers the later reads of header fields, and then pass offsets and sizes
// through TableEnd so that no sum wraps. Table entries are read only once their table is known to
// lie inside the file. The returned spans view the caller's buffer and are valid only as long as
// it is.
constexpr std::size_t kHeaderSize = 64;
constexpr std::uint8_t kMagic[] = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kClassField = 4;
constexpr std::uint8_t kClass64 = 2;
constexpr std::size_t kDataField = 5;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::size_t kPhoffField = 0x20;
constexpr std::size_t kShoffField = 0x28;
constexpr std::size_t kPhentsizeField = 0x36;
constexpr std::size_t kPhnumField = 0x38;
constexpr std::size_t kShentsizeField = 0x3A;
constexpr std::size_t kShnumField = 0x3C;
constexpr std::size_t kShstrndxField = 0x3E;
constexpr std::size_t kProgramOffsetField = 0x08;
constexpr std::size_t kProgramFileSizeField = 0x20;
// The last field read from an entry starts at 0x20 and takes 8 bytes, so entries must be at least
// 0x28 bytes long. Longer ones are accepted, as the header's entry size is the stride.
constexpr std::size_t kProgramEntryUsed = 0x28;
constexpr std::size_t kSectionNameField = 0x00;
constexpr std::size_t kSectionOffsetField = 0x18;
constexpr std::size_t kSectionSizeField = 0x20;
constexpr std::size_t kSectionEntryUsed = 0x28;

// Goes from the highest byte down, so 34h 12h gives 1234h. It checks no bounds: callers make sure
// that at + size lies within the bytes, and size is at most 8.
std::uint64_t Little(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t k = size; k-- > 0;)
    value = (value << 8) | bytes[at + k];
  return value;
}

bool IsElf64Little(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize) return false;
  for (std::size_t k = 0; k < sizeof kMagic; ++k) {
    if (file[k] != kMagic[k]) return false;
  }
  return file[kClassField] == kClass64 && file[kDataField] == kLittleEndian;
}

// Sums that would wrap mark a damaged header: the image then has no end.
std::optional<std::uint64_t> TableEnd(std::uint64_t offset, std::uint64_t count,
                                      std::uint64_t entrySize) {
  // In 64 bits, offset FFFFFFFFFFFFFFF0h plus 20h would wrap to 10h and pass the callers' file
  // size checks.
  unsigned __int128 end = offset + static_cast<unsigned __int128>(count) * entrySize;
  if (end > UINT64_MAX) return std::nullopt;
  return static_cast<std::uint64_t>(end);
}

std::optional<std::uint64_t> SegmentsEnd(std::span<const std::uint8_t> file) {
  const std::uint64_t phoff = Little(file, kPhoffField, 8);
  const std::uint64_t phentsize = Little(file, kPhentsizeField, 2);
  const std::uint64_t phnum = Little(file, kPhnumField, 2);
  // Without segments the section table alone decides the end, and the other two program header
  // fields are not checked.
  if (phnum == 0) return 0;
  const std::optional<std::uint64_t> table = TableEnd(phoff, phnum, phentsize);
  // Must come before the loop: it keeps each entry read inside the file and the entry offsets from
  // wrapping.
  if (!table || *table > file.size() || phentsize < kProgramEntryUsed) return std::nullopt;
  std::uint64_t end = 0;
  for (std::uint64_t k = 0; k < phnum; ++k) {
    const std::size_t entry = static_cast<std::size_t>(phoff + k * phentsize);
    const std::optional<std::uint64_t> segment =
        TableEnd(Little(file, entry + kProgramOffsetField, 8),
                 Little(file, entry + kProgramFileSizeField, 8), 1);
    // Only a wrapping sum fails here. Whether the segments fit in the file is tested once in
    // ElfImageEnd, on the furthest end.
    if (!segment) return std::nullopt;
    if (*segment > end) end = *segment;
  }
  return end;
}

// Section k's bytes, when they lie inside the file.
std::optional<std::span<const std::uint8_t>> SectionBytes(std::span<const std::uint8_t> file,
                                                          std::size_t entry) {
  const std::uint64_t offset = Little(file, entry + kSectionOffsetField, 8);
  const std::uint64_t size = Little(file, entry + kSectionSizeField, 8);
  const std::optional<std::uint64_t> end = TableEnd(offset, size, 1);
  // Passing this also means that offset and size each fit the file, as subspan requires.
  if (!end || *end > file.size()) return std::nullopt;
  return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

}  // namespace

std::optional<std::span<const std::uint8_t>> ElfSection(std::span<const std::uint8_t> file,
                                                        std::string_view name) {
  if (!IsElf64Little(file)) return std::nullopt;
  const std::uint64_t shoff = Little(file, kShoffField, 8);
  const std::uint64_t shentsize = Little(file, kShentsizeField, 2);
  const std::uint64_t shnum = Little(file, kShnumField, 2);
  const std::uint64_t names = Little(file, kShstrndxField, 2);
  const std::optional<std::uint64_t> table = TableEnd(shoff, shnum, shentsize);
  // names >= shnum also turns away a table of no entries, so entryAt(names) points at an entry
  // inside the table.
  if (!table || *table > file.size() || shentsize < kSectionEntryUsed || names >= shnum) {
    return std::nullopt;
  }
  const auto entryAt = [&](std::uint64_t k) {
    return static_cast<std::size_t>(shoff + k * shentsize);
  };
  const std::optional<std::span<const std::uint8_t>> nameTable = SectionBytes(file, entryAt(names));
  if (!nameTable) return std::nullopt;
  for (std::uint64_t k = 0; k < shnum; ++k) {
    const std::uint64_t at = Little(file, entryAt(k) + kSectionNameField, 4);
    // With a 10-byte name table and a 5-letter name, offset 4 fits, its NUL being byte 9, while
    // offset 5 is skipped.
    if (at + name.size() >= nameTable->size()) continue;  // the name and its NUL must fit
    const auto* text = reinterpret_cast<const char*>(nameTable->data() + at);
    // The NUL test keeps ".text" from matching the start of ".text.hot". An offset into the middle
    // of a longer string is fine, since names may share their tails.
    if (std::string_view(text, name.size()) == name && text[name.size()] == '\0') {
      // The first match decides: if its bytes do not lie inside the file the result is empty, and
      // later sections are not tried.
      return SectionBytes(file, entryAt(k));
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> ElfImageEnd(std::span<const std::uint8_t> file) {
  if (!IsElf64Little(file)) return std::nullopt;
  const std::optional<std::uint64_t> sections = TableEnd(
      Little(file, kShoffField, 8), Little(file, kShnumField, 2), Little(file, kShentsizeField, 2));
  const std::optional<std::uint64_t> segments = SegmentsEnd(file);
  if (!sections || !segments) return std::nullopt;
  const std::uint64_t end = *sections > *segments ? *sections : *segments;
  // An end equal to the file size is valid and means that nothing is stored behind the image.
  if (end > file.size()) return std::nullopt;
  return static_cast<std::size_t>(end);
}

std::span<const std::uint8_t> DataBehindImage(std::span<const std::uint8_t> file) {
  const std::optional<std::size_t> end = ElfImageEnd(file);
  // Callers get an empty span both for a file that is no usable ELF image and for one with nothing
  // behind it.
  if (!end) return {};
  return file.subspan(*end);
}

}  // namespace picstub
