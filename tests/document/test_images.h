// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Executable images and document files for the tests of the reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testimages {

struct Segment {
  std::uint64_t offset;
  std::uint64_t fileSize;
};

inline void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A little-endian ELF64 file of fileLength bytes with these segments and a
// section header table of shnum entries at shoff.
inline std::vector<std::uint8_t> Elf64Image(std::uint64_t shoff, std::uint16_t shnum,
                                            const std::vector<Segment>& segments,
                                            std::size_t fileLength) {
  constexpr std::size_t kHeader = 64, kPhent = 56, kShent = 64;
  std::vector<std::uint8_t> image(fileLength, 0);
  const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  std::copy(std::begin(ident), std::end(ident), image.begin());
  Put(image, 16, 2, 2);   // executable
  Put(image, 18, 62, 2);  // x86-64
  Put(image, 20, 1, 4);
  Put(image, 32, kHeader, 8);  // e_phoff
  Put(image, 40, shoff, 8);
  Put(image, 52, kHeader, 2);
  Put(image, 54, kPhent, 2);
  Put(image, 56, segments.size(), 2);
  Put(image, 58, kShent, 2);
  Put(image, 60, shnum, 2);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::size_t at = kHeader + i * kPhent;
    Put(image, at, 1, 4);  // PT_LOAD
    Put(image, at + 8, segments[i].offset, 8);
    Put(image, at + 32, segments[i].fileSize, 8);
  }
  return image;
}

// A directory of the running test's own, since tests run in parallel.
inline std::filesystem::path OwnTempDir() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::path(testing::TempDir()) /
         ("pagirant-" + std::string(test->test_suite_name()) + "." + test->name());
}

// A file in that directory.
inline std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path path = OwnTempDir() / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

}  // namespace testimages
