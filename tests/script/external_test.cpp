// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Script lines that run programs, with real children: small shell scripts
// in a directory of the test's own write their arguments to a file named by
// the environment. Found in the current directory and through PATH (however
// long), not found, not runnable, and given to the command interpreter by
// '*'; every program is started by its absolute path with its whole tail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace reading {
namespace {

// Writes $0 and each argument in brackets, then ends with EXIT (0 unset).
constexpr char kRecorder[] =
    "#!/bin/sh\n"
    "{ printf '[%s]' \"$0\"; for a in \"$@\"; do printf '[%s]' \"$a\"; done; } > \"$RECORD\"\n"
    "exit ${EXIT:-0}\n";

std::string DosHeading(int status, int line) {
  char text[80];
  std::snprintf(text, sizeof text, "Erreur Dos %5d en ligne %6d du script de cet page.", status,
                line);
  return text;
}

// A directory whose path is longer than DOS would try.
const std::string kDeep = std::string(120, 'p') + "/" + std::string(140, 'q');

// A PATH as an ordinary shell with pyenv and cargo has one: 272 characters,
// the directory that holds the program starting at offset 253.
std::string LongPath(const std::string& dir) {
  std::string path = "/home/u/.pyenv/shims:/home/u/.cargo/bin:/home/u/.local/bin";
  while (path.size() < 252)
    path += ":/opt/x";
  path.resize(252);
  path += ":" + dir + "/bin";
  return path;
}

class Programs : public Scripts {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/prg" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    dir_ = std::filesystem::canonical(dir_).string();  // as the program's path is shown
    std::filesystem::create_directories(dir_ + "/bin");
    std::filesystem::create_directories(dir_ + "/ici");
    Write("ici/note.sh", kRecorder);
    Write("ici/texte.sh", kRecorder, false);
    Write("ici/echec.sh", "#!/bin/sh\nexit 3\n");
    Write("bin/outil.sh", kRecorder);
    Write("bin/cmd.com", kRecorder);
    std::filesystem::create_directories(dir_ + "/" + kDeep);
    Write(kDeep + "/loin.com", kRecorder);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_ + "/ici");
  }
  void TearDown() override {
    Scripts::TearDown();
    std::filesystem::current_path(saved_);
  }

  void Write(const std::string& name, const std::string& body, bool executable = true) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << body;
    ::chmod(path.c_str(), executable ? 0755 : 0644);
  }
  std::optional<std::string> Record() const {
    std::ifstream in(dir_ + "/record");
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  platform::ScriptedHost::Options Environment(const std::vector<std::string>& more) const {
    platform::ScriptedHost::Options options;
    options.environment = {"RECORD=" + dir_ + "/record"};
    options.environment.insert(options.environment.end(), more.begin(), more.end());
    return options;
  }

  std::string dir_;
  std::filesystem::path saved_;
};

struct RunCase {
  std::string what;
  std::vector<std::string> environment;  // with "@" for the test's directory
  std::string line;
  std::string record;  // what the program wrote, "@" for the test's directory
};

std::string Placed(std::string text, const std::string& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
    text.replace(at, 1, dir);
  return text;
}

TEST_F(Programs, ALineRunsItsProgramWithTheTailsArgumentsAndNoShell) {
  const RunCase cases[] = {
      {"in the current directory",
       {},
       "note.sh un \"deux trois\" $HOME *",
       "[@/ici/note.sh][un][deux trois][$HOME][*]"},
      {"indented, runs expanded", {}, "   note.sh \xFF\x03z", "[@/ici/note.sh][zzz]"},
      {"named by a relative path", {}, "../bin/outil.sh x", "[@/bin/outil.sh][x]"},
      {"through PATH split at ';'",
       {"PATH=/nonexistent;;@/bin"},
       "outil.sh a",
       "[@/bin/outil.sh][a]"},
      {"through PATH split at ':'", {"PATH=:/nonexistent:@/bin/"}, "outil.sh", "[@/bin/outil.sh]"},
      {"past a PATH element longer than DOS would try",
       {"PATH=/" + std::string(80, 'x') + ";@/bin"},
       "outil.sh",
       "[@/bin/outil.sh]"},
      {"through a PATH of 272 characters",
       {"PATH=" + LongPath("@")},
       "outil.sh",
       "[@/bin/outil.sh]"},
      {"in a PATH directory whose path is long",
       {"PATH=@/" + kDeep},
       "loin.com",
       "[@/" + kDeep + "/loin.com]"},
      {"the tail whole, however long",
       {},
       "note.sh \xFF\x64"
       "a \xFF\x82"
       "b",  // runs: past the line buffer
       "[@/ici/note.sh][" + std::string(100, 'a') + "][" + std::string(130, 'b') + "]"},
      {"'*' without COMSPEC: the host's shell runs the command",
       {},
       "* ./note.sh un 'deux trois'",
       "[./note.sh][un][deux trois]"},
      {"'*': the command whole, however long",
       {},
       "* ./note.sh \xFF\xC8"
       "c \xFF\xC8"
       "d fin",
       "[./note.sh][" + std::string(200, 'c') + "][" + std::string(200, 'd') + "][fin]"},
      {"'*' with a COMSPEC longer than 255 characters",
       {"COMSPEC=@/" + kDeep + "/loin.com"},
       "* dir",
       "[@/" + kDeep + "/loin.com][/C][dir]"},
      {"'*' with a COMSPEC that is no POSIX shell",
       {"COMSPEC=@/bin/cmd.com"},
       "* dir  a",
       "[@/bin/cmd.com][/C][dir][a]"},
      {"a lone '*' starts the interpreter without a command",
       {"COMSPEC=@/bin/cmd.com"},
       "*",
       "[@/bin/cmd.com]"},
  };
  for (const RunCase& c : cases) {
    std::filesystem::remove(dir_ + "/record");
    std::vector<std::string> environment;
    for (const std::string& v : c.environment)
      environment.push_back(Placed(v, dir_));
    auto& host = Follow({c.line, "ECRIT 5 2 30 suite", "PAUSE"}, Environment(environment));
    EXPECT_EQ(Record(), Placed(c.record, dir_)) << c.what;
    EXPECT_EQ(host.Row(5), PageRow("suite")) << c.what;  // no box: the script went on
    EXPECT_EQ(host.ScreenLeaves(), 1) << c.what;
    Type(" ");
    ExpectBackOnTheIntroduction();
    Quit();
    Scripts::TearDown();
  }
}

TEST_F(Programs, AProgramsExitCodeIsItsOwnAffair) {
  auto& host = Follow({"echec.sh", "ECRIT 5 2 30 suite", "PAUSE"}, Environment({}));
  EXPECT_EQ(host.Row(5), PageRow("suite"));
  EXPECT_EQ(host.Row(12), PageRow(""));
  Type(" ");
  Quit();
}

TEST_F(Programs, AProgramNotFoundShowsError3) {
  for (const std::string line : {"absent.sh un", "note", "outil.sh"}) {
    std::vector<std::string> script(6, "");
    script.push_back(line);
    script.push_back("PAUSE");
    Follow(script, Environment({"PATH=/nonexistent"}));
    EXPECT_EQ(Rows(11, 18), ErrorBoxes(SyntaxHeading(7), "Programme Externe non-trouv\x82 !", line))
        << line;
    EXPECT_FALSE(Record()) << line;
    Type(" ");
    Type(" ");
    Quit();
    Scripts::TearDown();
  }
}

TEST_F(Programs, AFileThatCannotRunShowsTheDosErrorBox) {
  std::vector<std::string> script(6, "");
  script.push_back("texte.sh un");
  script.push_back("PAUSE");
  Follow(script, Environment({}));
  EXPECT_EQ(Rows(11, 14), (std::vector<std::string>{kBoxTop, BoxText(DosHeading(5, 7)), kBoxBottom,
                                                    PageRow("")}));
  EXPECT_FALSE(Record());
  Type(" ");
  Type(" ");
  ExpectBackOnTheIntroduction();
  Quit();
}

TEST_F(Programs, TheScreenIsShownWholeOnceTheScriptPageIsLeft) {
  auto& host = Follow({"echec.sh", "PAUSE"}, Environment({}));
  EXPECT_EQ(host.Repaints(), 0);  // what the program left stays during the pause
  Type(" ");
  EXPECT_EQ(host.Repaints(), 1);
  Quit();
}

}  // namespace
}  // namespace reading
