// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/executable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace authoring {
namespace {

namespace fs = std::filesystem;

TEST(ExecutableFile, ReplacesTheOldFileByRenaming) {
  const fs::path dir = fs::path(testing::TempDir()) / "executable_file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "copie").string();
  std::ofstream(path) << "ancien contenu";
  // A second name for the old file, as a process running it holds it: it keeps
  // the old bytes, where writing in place would change them or fail.
  fs::create_hard_link(path, dir / "en-cours");
  const std::vector<std::uint8_t> bytes = {'M', 'Z', 0, 0xFF};
  ASSERT_TRUE(WriteExecutable(path, bytes));
  EXPECT_EQ(ReadWholeFile(path), bytes);
  EXPECT_EQ(ReadWholeFile((dir / "en-cours").string()).value().size(), 14u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_FALSE(fs::exists(path + ".new"));
  fs::remove_all(dir);
}

TEST(ExecutableFile, FailuresLeaveNothingBehind) {
  const fs::path dir = fs::path(testing::TempDir()) / "executable_file_failures";
  fs::remove_all(dir);
  fs::create_directories(dir / "a-directory");
  EXPECT_FALSE(WriteExecutable((dir / "missing" / "copie").string(), {1}));
  // Renaming a file over a directory fails: the new file is removed again.
  EXPECT_FALSE(WriteExecutable((dir / "a-directory").string(), {1}));
  EXPECT_FALSE(fs::exists(dir / "a-directory.new"));
  EXPECT_FALSE(ReadWholeFile((dir / "missing").string()).has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace authoring
