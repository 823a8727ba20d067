// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Whole files written or not at all: the old file replaced by a rename, failures that say what is
// wrong and leave nothing, and a signal during the write or in a scratch directory removing what it
// made.
#include "authoring/executable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "authoring/scratch.h"

namespace authoring {
namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(ExecutableFile, ReplacesTheOldFileByRenaming) {
  const fs::path dir = FreshDir("executable_file");
  const std::string path = (dir / "copie").string();
  std::ofstream(path) << "ancien contenu";
  // A second name for the old file, as a process running it holds it: it keeps
  // the old bytes, where writing in place would change them or fail.
  fs::create_hard_link(path, dir / "en-cours");
  // What another build of the same name is writing: a name of its own,
  // which this write leaves alone.
  std::ofstream(dir / "copie.new") << "autre construction";
  const std::vector<std::uint8_t> bytes = {'M', 'Z', 0, 0xFF};
  const WriteResult written = WriteExecutable(path, bytes);
  ASSERT_TRUE(written) << written.problem;
  EXPECT_EQ(ReadWholeFile(path), bytes);
  EXPECT_EQ(ReadWholeFile((dir / "en-cours").string()).value().size(), 14u);
  EXPECT_EQ(ReadWholeFile((dir / "copie.new").string()).value().size(), 18u);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u & ~Umask());
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"copie", "copie.new", "en-cours"}));
  fs::remove_all(dir);
}

// Given in pieces, a file is written as the pieces come; a piece that cannot
// be made leaves the old file as it was and no temporary.
TEST(ExecutableFile, WrittenPieceByPiece) {
  const fs::path dir = FreshDir("executable_file_pieces");
  const std::string path = (dir / "copie").string();
  std::ofstream(path) << "ancien";
  const std::vector<std::uint8_t> first = {'M', 'Z'}, second = {1, 2, 3};
  const WriteResult written = WriteExecutable(path, [&](const PieceWriter& write) {
    if (auto problem = write(first)) return problem;
    return write(second);
  });
  ASSERT_TRUE(written) << written.problem;
  EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{'M', 'Z', 1, 2, 3}));
  const WriteResult failed = WriteExecutable(path, [&](const PieceWriter& write) {
    if (auto problem = write(first)) return problem;
    return std::optional<std::string>("le document ne se fait pas");
  });
  EXPECT_FALSE(failed);
  EXPECT_NE(failed.problem.find("le document ne se fait pas"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{'M', 'Z', 1, 2, 3}));
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"copie"}));
  fs::remove_all(dir);
}

TEST(ExecutableFile, FailuresSayWhatIsWrongAndLeaveNothingBehind) {
  const fs::path dir = FreshDir("executable_file_failures");
  fs::create_directories(dir / "a-directory");
  struct Case {
    std::string path, problem;
  };
  const std::vector<Case> cases = {
      {(dir / "missing" / "copie").string(), "there is no directory " + (dir / "missing").string()},
      {(dir / "a-directory").string(), (dir / "a-directory").string() + " is a directory"},
      {(dir / "a-directory").string() + "/", (dir / "a-directory").string() + "/ is a directory"},
      {(dir / "none").string() + "/", (dir / "none").string() + "/ names a directory, not a file"},
      {"/dev/full", "cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteExecutable(c.path, {1}).problem, c.problem) << c.path;
  }
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a-directory"}));
  EXPECT_TRUE(fs::is_empty(dir / "a-directory"));
  EXPECT_FALSE(ReadWholeFile((dir / "missing").string()).has_value());
  // A device takes the bytes as they are.
  EXPECT_TRUE(WriteDataFile("/dev/null", {1, 2, 3}));
  fs::remove_all(dir);
}

// A write ended by a signal leaves the old file and no temporary; the
// process ends by that signal, as it would have.
TEST(ExecutableFile, ASignalDuringTheWriteRemovesTheTemporary) {
  constexpr std::size_t kLarge = 128u << 20;  // long enough to be caught writing
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path dir = FreshDir("executable_file_signal");
    const std::string path = (dir / "copie").string();
    std::ofstream(path) << "ancien contenu";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::vector<std::uint8_t> bytes(kLarge, 'x');
      static_cast<void>(WriteExecutable(path, bytes));
      ::_exit(0);
    }
    // Once the temporary is there, the signal comes in the middle of the write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Entries(dir).size() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_EQ(Entries(dir).size(), 2u);
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"copie"}));
    EXPECT_EQ(ReadWholeFile(path).value().size(), 14u);
    fs::remove_all(dir);
  }
}

// A scratch directory of this user's alone in TMPDIR, gone with its files
// when it ends, and when a signal ends the process while it is held; a
// signal the process ignores stays ignored.
TEST(ScratchDirectory, NothingOutlivesItNorASignal) {
  const fs::path temporary = FreshDir("scratch_tmpdir");
  ::setenv("TMPDIR", temporary.c_str(), 1);
  {
    ScratchDirectory scratch("texopal-test");
    ASSERT_TRUE(scratch.made());
    EXPECT_EQ(fs::path(scratch.path()).parent_path(), temporary);
    EXPECT_EQ(fs::status(scratch.path()).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ofstream(scratch.File("document.txp")) << "x";
    ASSERT_TRUE(WriteDataFile(scratch.File("other"), {'y'}));
  }
  EXPECT_TRUE(Entries(temporary).empty());

  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ScratchDirectory scratch("texopal-test");
      std::ofstream(scratch.File("document.txp")) << "x";
      std::ofstream(scratch.File("chapter")) << "y";
      if (::write(ready[1], "!", 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(Entries(temporary).size(), 1u);
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(Entries(temporary).empty());
  }
  ::unsetenv("TMPDIR");
  fs::remove_all(temporary);
}

}  // namespace
}  // namespace authoring
