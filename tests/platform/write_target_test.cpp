// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Where a print to a DOS destination writes, found by looking only: the
// file after its links and "..", the serial line's file, the spooler; and
// opened as it was found, or not at all.
#include "platform/write_target.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/scripted_host.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;
using Kind = WriteTarget::Kind;

class WriteTargets : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/targets-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/ailleurs/dedans");
    fs::create_directories(dir_ + "/bin");
    dir_ = fs::canonical(dir_).string();
    saved_ = fs::current_path();
    fs::current_path(dir_);
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    SetPathRule(PathRule::kEveryDirectory);
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  void Touch(const std::string& name, bool executable = false) {
    std::ofstream(dir_ + "/" + name) << "x";
    if (executable) ::chmod((dir_ + "/" + name).c_str(), 0755);
  }

  std::string dir_, savedPath_;
  fs::path saved_;
};

TEST_F(WriteTargets, AFileIsFoundAfterItsLinksAndDotDot) {
  Touch("ailleurs/vrai.txt");
  Touch("existant.txt");
  fs::create_symlink(dir_ + "/ailleurs/vrai.txt", dir_ + "/lien.txt");
  fs::create_symlink("ailleurs/absent.txt", dir_ + "/pendant.txt");
  fs::create_symlink("lien.txt", dir_ + "/lien2.txt");
  fs::create_symlink(dir_ + "/ailleurs/dedans", dir_ + "/d");
  fs::create_symlink("boucle", dir_ + "/boucle");
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string destination;
    Kind kind;
    std::string path;  // after the test's directory
    bool existed;
  };
  const Case cases[] = {
      {"existant.txt", Kind::kFile, "/existant.txt", true},
      {"EXISTANT.TXT", Kind::kFile, "/existant.txt", true},  // as DOS, without regard to case
      {"neuf.txt", Kind::kFile, "/neuf.txt", false},
      {"lien.txt", Kind::kFile, "/ailleurs/vrai.txt", true},
      {"lien2.txt", Kind::kFile, "/ailleurs/vrai.txt", true},
      {"pendant.txt", Kind::kFile, "/ailleurs/absent.txt", false},
      {"d/../x.txt", Kind::kFile, "/ailleurs/x.txt", false},  // not lexically "x.txt"
      {"./ailleurs/./dedans/../y.txt", Kind::kFile, "/ailleurs/y.txt", false},
      {"fifo", Kind::kDevice, "/fifo", true},
      {"ailleurs", Kind::kNone, "", false},
      {"ailleurs/", Kind::kNone, "", false},
      {"absent/x.txt", Kind::kNone, "", false},
      {"boucle", Kind::kNone, "", false},
      {"", Kind::kNone, "", false},
  };
  for (const Case& c : cases) {
    const WriteTarget target = FindWriteTarget(c.destination);
    EXPECT_EQ(target.kind, c.kind) << c.destination;
    if (c.kind == Kind::kNone) continue;
    EXPECT_EQ(target.path, dir_ + c.path) << c.destination;
    EXPECT_EQ(target.existed, c.existed) << c.destination;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/neuf.txt")) << "found, not made";
}

TEST_F(WriteTargets, DevicesAreTheSerialLinesAndTheSpoolerFoundOnPath) {
  ScriptedHost::Options options;
  Touch("com2");
  options.serialPorts = {dir_ + "/absent", dir_ + "/com2", "/nonexistent", "/nonexistent"};
  ScriptedHost host(options);
  EXPECT_EQ(FindWriteTarget("COM1").kind, Kind::kNone);  // no line there: not made as a file
  const WriteTarget line = FindWriteTarget("com2:");
  EXPECT_EQ(line.kind, Kind::kDevice);
  EXPECT_EQ(line.path, dir_ + "/com2");

  Touch("bin/lpr", true);
  Touch("lp", true);
  ::setenv("PATH", (".:" + dir_ + "/bin").c_str(), 1);
  const WriteTarget printer = FindWriteTarget("PRN");
  EXPECT_EQ(printer.kind, Kind::kSpooler);
  EXPECT_EQ(printer.path, dir_ + "/lp");  // the current directory, made absolute
  SetPathRule(PathRule::kAbsoluteDirectories);
  EXPECT_EQ(FindWriteTarget("LPT2").path, dir_ + "/bin/lpr");
  ::setenv("PATH", ".", 1);
  EXPECT_EQ(FindWriteTarget("lpt").kind, Kind::kNone);
}

// Finding only looks: no spooler starts, no device or FIFO is opened.
TEST_F(WriteTargets, FindingOpensNothing) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  const std::string spooler = "#!/bin/sh\necho ran > \"" + dir_ + "/ran\"\n";
  std::ofstream(dir_ + "/bin/lp") << spooler;
  ::chmod((dir_ + "/bin/lp").c_str(), 0755);
  ::setenv("PATH", (dir_ + "/bin").c_str(), 1);
  ScriptedHost::Options options;
  options.serialPorts = {dir_ + "/fifo", "/nonexistent", "/nonexistent", "/nonexistent"};
  ScriptedHost host(options);
  const int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(::inotify_add_watch(watch, (dir_ + "/fifo").c_str(), IN_OPEN), 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir_ + "/bin/lp").c_str(), IN_OPEN), 0);
  for (const char* name : {"PRN", "LPT1", "COM1", "fifo"})
    EXPECT_NE(FindWriteTarget(name).kind, Kind::kNone) << name;
  std::array<char, 4096> events{};
  EXPECT_LE(::read(watch, events.data(), events.size()), 0);
  ::close(watch);
  EXPECT_FALSE(fs::exists(dir_ + "/ran"));
}

// A document's file is a regular file by its host path: a FIFO, a device
// or a directory given as one is refused without being opened (opening a
// serial line may already raise its control lines).
TEST_F(WriteTargets, ADocumentFileThatIsNoRegularFileIsNotOpened) {
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  std::ofstream(dir_ + "/livre.txp") << "x";
  const int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(::inotify_add_watch(watch, (dir_ + "/fifo").c_str(), IN_OPEN), 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_OPEN), 0);
  for (const std::string& name : {dir_ + "/fifo", dir_})
    EXPECT_FALSE(OpenRegularFile(name).ok()) << name;
  std::array<char, 4096> events{};
  EXPECT_LE(::read(watch, events.data(), events.size()), 0);
  const Result<Handle> book = OpenRegularFile(dir_ + "/livre.txp");
  ASSERT_TRUE(book.ok());
  EXPECT_EQ(Close(book.value), Error::kNone);
  ::close(watch);
}

// Opened as found: a file made a link, a new name that appeared meanwhile
// (a link), a directory swapped for another all fail, and nothing is
// written.
TEST_F(WriteTargets, OpeningWritesWhatWasFoundOrNothing) {
  ScriptedHost host;
  Touch("victime.txt");
  fs::create_directories(dir_ + "/sous");
  fs::create_directories(dir_ + "/autre");
  struct Case {
    std::string what, destination;
    void (*change)(const std::string& dir);
    bool opens;
  };
  const Case cases[] = {
      {"nothing changed", "sous/ok.txt", [](const std::string&) {}, true},
      {"an existing file made a link", "existant.txt",
       [](const std::string& d) {
         fs::remove(d + "/existant.txt");
         fs::create_symlink(d + "/victime.txt", d + "/existant.txt");
       },
       false},
      {"a new name made a link", "neuf.txt",
       [](const std::string& d) { fs::create_symlink(d + "/victime.txt", d + "/neuf.txt"); },
       false},
      {"its directory swapped for a link", "sous/x.txt",
       [](const std::string& d) {
         fs::rename(d + "/sous", d + "/ancien");
         fs::create_symlink(d + "/autre", d + "/sous");
       },
       false},
  };
  for (const Case& c : cases) {
    Touch("existant.txt");
    const WriteTarget target = FindWriteTarget(c.destination);
    ASSERT_EQ(target.kind, Kind::kFile) << c.what;
    c.change(dir_);
    bool created = false;
    const Result<Handle> opened = OpenWriteTarget(target, created);
    EXPECT_EQ(opened.ok(), c.opens) << c.what;
    if (opened.ok()) {
      EXPECT_TRUE(created) << c.what;
      static_cast<void>(Close(opened.value));
    }
    fs::remove(dir_ + "/existant.txt");
    fs::remove(dir_ + "/neuf.txt");
  }
  std::ifstream in(dir_ + "/victime.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "x");
  EXPECT_TRUE(fs::is_empty(dir_ + "/autre"));
}

// A file bind-mounted over another name is another place's file: the target
// says so, and one mounted there after it was found is not opened. In a
// mount namespace of its own, in a child, where mounting is allowed.
TEST_F(WriteTargets, AFileMountedThereIsSaidSoAndOneMountedSinceIsNotOpened) {
  Touch("notes.txt");
  Touch("precieux.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      ::_exit(77);  // no mounting here
    const WriteTarget before = FindWriteTarget("notes.txt");
    if (before.mountedHere) ::_exit(1);
    if (::mount((dir_ + "/precieux.txt").c_str(), (dir_ + "/notes.txt").c_str(), nullptr, MS_BIND,
                nullptr) != 0)
      ::_exit(77);
    bool created = false;
    if (OpenWriteTarget(before, created).ok()) ::_exit(2);  // mounted since it was found
    const WriteTarget mounted = FindWriteTarget("notes.txt");
    if (!mounted.mountedHere) ::_exit(3);
    const Result<Handle> opened = OpenWriteTarget(mounted, created);
    if (!opened.ok()) ::_exit(4);  // said so, it is opened
    ::_exit(Close(opened.value) == Error::kNone ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform::dos
