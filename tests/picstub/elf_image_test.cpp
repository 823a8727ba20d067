// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Where an ELF image ends and what follows it.
#include "picstub/elf_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace picstub {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low `size` bytes of `value` least significant byte first, so 56 in two bytes becomes
// 38h 00h. Nothing checks the range: `at + size` must not exceed the vector's size.
void Put(Bytes& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t k = 0; k < size; ++k)
    bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

struct Segment {
  std::uint64_t offset;
  std::uint64_t fileSize;
};

// A 64-bit little-endian ELF header with its program headers right behind it.
Bytes Elf(std::uint64_t shoff, std::uint16_t shnum, const std::vector<Segment>& segments,
          std::size_t fileSize) {
  // Fields that are not set below stay zero. `fileSize` must be at least 64 + 56 per segment,
  // since the header and the program headers are written without a bounds check.
  Bytes file(fileSize, 0);
  // After the magic come class 2 (64-bit), data encoding 1 (little-endian) and version 1.
  const Bytes ident = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  std::copy(ident.begin(), ident.end(), file.begin());
  // The program headers start at 64, right after the header; one entry takes 56 bytes there and 64
  // in the section table.
  Put(file, 0x20, 64, 8);
  Put(file, 0x28, shoff, 8);
  Put(file, 0x36, 56, 2);
  Put(file, 0x38, segments.size(), 2);
  Put(file, 0x3A, 64, 2);
  Put(file, 0x3C, shnum, 2);
  for (std::size_t k = 0; k < segments.size(); ++k) {
    // The segment type stays zero, so the expected ends below hold for a segment whatever its
    // type.
    Put(file, 64 + k * 56 + 0x08, segments[k].offset, 8);
    Put(file, 64 + k * 56 + 0x20, segments[k].fileSize, 8);
  }
  return file;
}

TEST(ElfImageEnd, IsTheFurthestOfSectionTableAndSegments) {
  struct Case {
    std::string name;
    Bytes file;
    std::optional<std::size_t> end;
  };
  Bytes notElf = Elf(0, 0, {}, 200);
  notElf[1] = 'X';
  Bytes elf32 = Elf(0, 0, {}, 200);
  elf32[4] = 1;
  Bytes cut = Elf(0, 0, {}, 200);
  cut.resize(63);
  // The section table ends at its offset plus 64 per entry: 1000 + 3 * 64 = 1192, beyond the
  // segments' 700. An end equal to the file size is accepted (1808 + 192 = 2000), one byte more is
  // not (1500 + 501). The wrapping cases would come out small in 64-bit arithmetic, 53 and 1499,
  // and pass a plain comparison with the file size.
  const std::vector<Case> cases = {
      {"section table last", Elf(1000, 3, {{0, 600}, {600, 100}}, 2000), 1192},
      {"a segment last", Elf(300, 2, {{0, 200}, {500, 1000}}, 2000), 1500},
      {"ends at the file's end", Elf(1808, 3, {{0, 100}}, 2000), 2000},
      {"section table past the file", Elf(1900, 3, {{0, 100}}, 2000), std::nullopt},
      {"segment past the file", Elf(100, 1, {{1500, 501}}, 2000), std::nullopt},
      {"wrapping section offset", Elf(UINT64_MAX - 10, 1, {{0, 100}}, 2000), std::nullopt},
      {"wrapping segment size", Elf(100, 1, {{1500, UINT64_MAX}}, 2000), std::nullopt},
      {"not ELF", notElf, std::nullopt},
      {"32-bit ELF", elf32, std::nullopt},
      {"shorter than a header", cut, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ElfImageEnd(c.file), c.end);
  }
}

TEST(ElfImageEnd, OfThisTestProgramIsItsFileSize) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(ElfImageEnd(file), file.size());
}

TEST(DataBehindImage, IsWhatFollowsTheImageOrNothing) {
  // The section table ends at 300 + 2 * 64 = 428, the file's size, so the four bytes added next
  // are all that lies behind the image.
  Bytes file = Elf(300, 2, {{0, 200}}, 428);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  const std::span<const std::uint8_t> data = DataBehindImage(file);
  EXPECT_EQ(Bytes(data.begin(), data.end()), Bytes({'d', 'a', 't', 'a'}));
  EXPECT_TRUE(DataBehindImage(Bytes(100, 0)).empty());
}

}  // namespace
}  // namespace picstub
