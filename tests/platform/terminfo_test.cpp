// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// TERM's terminfo entry read through ncurses' library: entries of our own,
// compiled by its tic into a scratch directory, say direct colour in each
// form terminals' entries use, or do not; names with no entry, and places
// with none, say nothing; and reading never prints a word.
#include "platform/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace platform::term {
namespace {

constexpr const char* kVariables[] = {"TERMINFO", "TERMINFO_DIRS"};

// Direct colour as a flag, as a number (beside 24-bit colour numbers, which
// tic writes in the format of 32-bit numbers), as a string, as tmux's flag,
// and absent; and a printing terminal, which setupterm refuses after reading
// its entry (and leaves read, to be freed all the same).
constexpr char kEntries[] =
    "pagirant-rgb|direct colour as a flag,\n\tcols#80, lines#25, RGB,\n"
    "pagirant-wide|direct colour and 2^24 colours,\n\tcols#80, colors#0x1000000, RGB#8,\n"
    "pagirant-rgbstr|direct colour as a string,\n\tcols#80, RGB=8/8/8,\n"
    "pagirant-tc|tmux's flag,\n\tcols#80, Tc, XT,\n"
    "pagirant-plain|sixteen colours,\n\tcols#80, colors#16, XT,\n"
    "pagirant-paper|a printing terminal,\n\thc, cols#132, RGB,\n"
    // The repeat sequence in ECMA-48's form, in another, and erasing in colour.
    "pagirant-rep|repeats,\n\tcols#80, rep=%p1%c\\E[%p2%{1}%-%db,\n"
    "pagirant-repother|repeats its own way,\n\tcols#80, rep=\\E[%p2%d;%p1%dr,\n"
    "pagirant-bce|erases in colour,\n\tcols#80, bce,\n";

class Terminfo : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir()) / ("terminfo" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const std::filesystem::path source = dir_ / "entries.src";
    std::ofstream(source) << kEntries;
    const std::string tic = "tic -x -o '" + dir_.string() + "' '" + source.string() + "'";
    ASSERT_EQ(std::system(tic.c_str()), 0);
    ::setenv("TERMINFO", dir_.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      if (saved_.count(name) != 0) {
        ::setenv(name, saved_[name].c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    std::filesystem::remove_all(dir_);
  }

  // ReadTerminfo with standard output and error going to a file; whatever
  // it wrote is a failure.
  TerminfoCapabilities Read(const std::string& term) {
    const std::filesystem::path said = dir_ / "said";
    const int file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(file, 0);
    std::fflush(nullptr);
    const int out = ::dup(STDOUT_FILENO), err = ::dup(STDERR_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::dup2(file, STDERR_FILENO);
    const TerminfoCapabilities capabilities = ReadTerminfo(term);
    std::fflush(nullptr);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    for (const int fd : {file, out, err})
      ::close(fd);
    std::ifstream in(said);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "") << term;
    return capabilities;
  }

  std::filesystem::path dir_;
  std::map<std::string, std::string> saved_ = [] {
    std::map<std::string, std::string> saved;
    for (const char* name : kVariables)
      if (const char* value = std::getenv(name)) saved[name] = value;
    return saved;
  }();
};

TEST_F(Terminfo, RgbOrTcSaysDirectColour) {
  struct Case {
    std::string term;
    bool direct;
  };
  const Case cases[] = {
      {"pagirant-rgb", true},
      {"pagirant-wide", true},
      {"pagirant-rgbstr", true},
      {"pagirant-tc", true},
      {"pagirant-plain", false},
      {"pagirant-paper", false},
      // No entry: TERM unset (the host reads it as empty), unknown, too long
      // for ncurses, or a name that would leave the directory.
      {"", false},
      {"no-such-terminal", false},
      {std::string(4096, 'p'), false},
      {"p/../pagirant-rgb", false},
      // The system's own: xterm's 256 colours are no 24-bit colour.
      {"xterm-256color", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.term).directColour, c.direct) << c.term.substr(0, 40);
}

TEST_F(Terminfo, RepeatAndBackgroundErase) {
  struct Case {
    std::string term;
    bool repeat, backgroundErase;
  };
  const Case cases[] = {
      {"pagirant-rep", true, false},
      {"pagirant-repother", false, false},  // a form the presenter does not send
      {"pagirant-bce", false, true},
      {"pagirant-plain", false, false},
      {"no-such-terminal", false, false},
      // The system's: xterm has both, tmux's entry neither.
      {"xterm-256color", true, true},
      {"tmux-256color", false, false},
  };
  for (const Case& c : cases) {
    const TerminfoCapabilities read = Read(c.term);
    EXPECT_EQ(read.repeat, c.repeat) << c.term;
    EXPECT_EQ(read.backgroundErase, c.backgroundErase) << c.term;
  }
}

// ncurses looks in TERMINFO, then ~/.terminfo, the list TERMINFO_DIRS
// holds and the system's; every read looks again.
TEST_F(Terminfo, FoundWhereNcursesLooks) {
  EXPECT_TRUE(Read("pagirant-rgb").directColour);
  ::setenv("TERMINFO", "/nowhere", 1);
  EXPECT_FALSE(Read("pagirant-rgb").directColour);
  ::unsetenv("TERMINFO");
  ::setenv("TERMINFO_DIRS", ("/nowhere::" + dir_.string()).c_str(), 1);
  EXPECT_TRUE(Read("pagirant-tc").directColour);
  EXPECT_FALSE(Read("pagirant-plain").directColour);
  std::filesystem::remove_all(dir_ / "p");
  EXPECT_FALSE(Read("pagirant-tc").directColour);
}

}  // namespace
}  // namespace platform::term
