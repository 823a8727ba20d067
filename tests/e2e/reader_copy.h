// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Copies of the built reader with a document of the test's own appended,
// and the rows its pages show on a terminal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"

namespace e2e {

// The running test's own directory (tests run side by side), beside its
// reader copy: made empty, named by its real path.
inline std::string OwnDir() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string dir =
      testing::TempDir() + "/" + test->test_suite_name() + "." + test->name() + ".d";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return std::filesystem::canonical(dir).string();
}

// A window row inside the pages' frame (columns 2..79).
inline std::string Framed(const std::string& text) {
  return "│" + text + std::string(78 - text.size(), ' ') + "│";
}

struct Tag {
  std::string name, argument;
};

// A chapter with the line counter on row 1 from column 60.
inline authoring::Chapter CountedPage(const std::string& name,
                                      const std::vector<std::string>& lines, char kind = 'T',
                                      const std::vector<Tag>& tags = {}) {
  authoring::ChapterEntry entry;
  entry.name = name;
  entry.kind = kind;
  entry.counterRow = 1;
  entry.counterCol = 60;
  entry.counterAttr = 0x70;
  authoring::Chapter c(entry);
  for (const Tag& tag : tags)
    c.Tag(tag.name, tag.argument);
  for (const std::string& line : lines)
    c.Text(line);
  c.End();
  return c;
}

// The reader at readerPath with these chapters appended, written to a file
// of the running test's own (tests run side by side).
inline std::string ReaderCopy(const std::string& readerPath,
                              const std::vector<authoring::Chapter>& chapters) {
  std::ifstream in(readerPath, std::ios::binary);
  const std::vector<std::uint8_t> reader((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  const std::vector<std::uint8_t> file = authoring::AppendDocument(reader, chapters);
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = testing::TempDir() + "/" + test->test_suite_name() + "." + test->name();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

}  // namespace e2e
