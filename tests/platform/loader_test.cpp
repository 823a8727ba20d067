// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// Programs started the way DOS starts them: command tails split into
// arguments, the status word, and what the child finds (signals, the
// environment), with real children.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/loader.h"
#include "platform/scripted_host.h"

namespace platform {
namespace {

using Words = std::vector<std::string>;

TEST(Loader, TailsSplitAtBlanksAndQuotesGroup) {
  struct Case {
    std::string tail;
    Words words;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {" un deux", {"un", "deux"}},
      {"\tun\t \tdeux  ", {"un", "deux"}},
      {" \"deux mots\" trois", {"deux mots", "trois"}},
      {" a\"b c\"d", {"ab cd"}},
      {" \"\" x", {"", "x"}},
      {" \"jamais fermé", {"jamais fermé"}},
      {" C:\\DOS\\FICHIER.TXT", {"C:\\DOS\\FICHIER.TXT"}},
      {" $HOME `ls` ;rm *", {"$HOME", "`ls`", ";rm", "*"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Loader::SplitCommandTail(c.tail), c.words) << c.tail;
}

// A tail is never cut: a command cut short is another command.
TEST(Loader, AnInterpreterThatIsAPosixShellRunsSlashCAsDashC) {
  using Loader::TailFor;
  struct Case {
    std::string program, tail;
    TailFor tailFor;
    Words arguments;
  };
  const Case cases[] = {
      {"/bin/sh", "/C   ls -l", TailFor::kInterpreter, {"-c", "ls -l"}},
      {"/usr/bin/bash", "/c echo \"a  b\"", TailFor::kInterpreter, {"-c", "echo \"a  b\""}},
      {"/bin/sh", "", TailFor::kInterpreter, {}},
      {"/bin/sh", "/Cx", TailFor::kInterpreter, {"/Cx"}},
      {"C:\\COMMAND.COM", "/C  dir a", TailFor::kInterpreter, {"/C", "dir", "a"}},
      {"run.sh", "/C  rien", TailFor::kProgram, {"/C", "rien"}},
      {"prog",
       std::string(" ") + std::string(200, 'a') + " " + std::string(300, 'b'),
       TailFor::kProgram,
       {std::string(200, 'a'), std::string(300, 'b')}},
      {"/bin/sh",
       "/C rm -rf victim/" + std::string(100, 'd') + "/old-cache",
       TailFor::kInterpreter,
       {"-c", "rm -rf victim/" + std::string(100, 'd') + "/old-cache"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Loader::ChildArguments(c.program, c.tail, c.tailFor), c.arguments)
        << c.program << " " << c.tail;
  }
}

class Children : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/loader-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Script(const std::string& name, const std::string& body, bool executable = true) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << body;
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  std::string dir_;
};

TEST_F(Children, TheStatusIsTheLoadErrorOrTheTerminationWordOverThe8000hBit) {
  ScriptedHost host;
  std::filesystem::create_symlink(dir_ + "/boucle", dir_ + "/boucle");
  struct Case {
    std::string what, program, tail;
    std::uint16_t status;
  };
  const Case cases[] = {
      {"exit 7", Script("sept", "#!/bin/sh\nexit 7\n"), "", 0x8007},
      {"exit 0", Script("zero", "#!/bin/sh\nexit 0\n"), " a b", 0x8000},
      {"a signal ends it", Script("tue", "#!/bin/sh\nkill -TERM $$\n"), "", 0x8100 | SIGTERM},
      {"no such file", dir_ + "/absent", "", 2},
      {"no execute permission", Script("texte", "#!/bin/sh\n", false), "", 5},
      {"not a program",
       Script("bizarre", std::string("\x7F"
                                     "ELF\x01\x02 pas un programme",
                                     24)),
       "", 11},
      // The host says "no such file" for a missing interpreter: DOS's bad
      // format, since the file is there.
      {"a script whose #! interpreter is missing", Script("orphelin", "#!/nonexistent/sh\n"), "",
       11},
      {"a name longer than the host takes", dir_ + "/" + std::string(300, 'n'), "", 3},
      {"a loop of links", dir_ + "/boucle", "", 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Loader::Execute(c.program, c.tail), c.status) << c.what;
  EXPECT_EQ(host.ScreenLeaves(), 9);
  EXPECT_EQ(host.ScreenRetakes(), 9);
}

TEST_F(Children, TheChildGetsTheArgumentsTheEnvironmentBlockAndDefaultSignals) {
  ScriptedHost::Options options;
  options.environment = {"MARQUE=valeur de test", "PATH=/usr/bin:/bin"};
  ScriptedHost host(options);
  const std::string program =
      Script("note", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + dir_ +
                         "/args\"\nprintf '%s' \"$MARQUE\" > \"" + dir_ +
                         "/env\"\nexec grep -E '^Sig(Ign|Blk)' /proc/self/status > \"" + dir_ +
                         "/signals\"\n");
  // The reader ignores these; its child must not.
  struct sigaction ignore {
  }, savedInt{}, savedQuit{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &savedInt);
  ::sigaction(SIGQUIT, &ignore, &savedQuit);
  EXPECT_EQ(Loader::Execute(program, " un \"deux trois\" $MARQUE"), 0x8000);
  ::sigaction(SIGINT, &savedInt, nullptr);
  ::sigaction(SIGQUIT, &savedQuit, nullptr);
  EXPECT_EQ(Read("args"), "[un][deux trois][$MARQUE]");
  EXPECT_EQ(Read("env"), "valeur de test");
  const std::string signals = Read("signals");
  EXPECT_NE(signals.find("SigBlk:\t0000000000000000\n"), std::string::npos) << signals;
  // Bit n - 1 stands for signal n; from 32 on they are the C library's own.
  const std::size_t ignored = signals.find("SigIgn:\t");
  ASSERT_NE(ignored, std::string::npos);
  const auto mask = std::stoull(signals.substr(ignored + 8, 16), nullptr, 16);
  EXPECT_EQ(mask & 0x7FFFFFFFu, 0u) << signals;
}

// The user always gets the reader back: a program that stops itself is
// continued, and one that ignores Ctrl-C and its friends is ended, with all
// it started, by three Ctrl-C within two seconds (SIGTERM, then SIGKILL a
// second later). The children here send the Ctrl-C themselves, to the
// reader, as the terminal would.
TEST_F(Children, AStoppedProgramIsContinued) {
  ScriptedHost host;
  const std::string program = Script(
      "stop", "#!/bin/sh\nkill -STOP $$\nkill -TSTP $$\necho suite > \"" + dir_ + "/apres\"\n");
  EXPECT_EQ(Loader::Execute(program, ""), 0x8000);
  EXPECT_EQ(Read("apres"), "suite\n");
}

TEST_F(Children, ThreeInterruptsWithinTwoSecondsEndTheProgramAndWhatItStarted) {
  ScriptedHost host;
  const std::string program = Script(
      "piege", "#!/bin/sh\ntrap '' INT QUIT TERM HUP\n/bin/sleep 100000 &\necho $! > \"" + dir_ +
                   "/enfant\"\nfor k in 1 2 3; do kill -INT $PPID; /bin/sleep 0.2; done\nwait\n");
  EXPECT_EQ(Loader::Execute(program, ""), 0x8100 | SIGKILL);
  const std::string sleeper = Read("enfant");
  ASSERT_FALSE(sleeper.empty());
  // The sleep it started is gone too: no process, or a zombie for a moment.
  const std::string status = "/proc/" + std::to_string(std::stoi(sleeper)) + "/status";
  std::string state = "gone";
  for (int k = 0; k < 50; ++k) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line) && !line.starts_with("State:")) {
    }
    state = line.empty() ? "gone" : line;
    if (state == "gone" || state.find("zombie") != std::string::npos) break;
    ::usleep(20'000);
  }
  EXPECT_TRUE(state == "gone" || state.find("zombie") != std::string::npos) << state;
}

TEST_F(Children, InterruptsFarApartDoNotEndIt) {
  ScriptedHost host;
  const std::string program = Script(
      "lent",
      "#!/bin/sh\ntrap '' INT\nfor k in 1 2 3; do kill -INT $PPID; /bin/sleep 1.1; done\nexit 4\n");
  EXPECT_EQ(Loader::Execute(program, ""), 0x8004);
}

TEST_F(Children, AProgramNameMatchesItsFileWithoutRegardToCase) {
  ScriptedHost host;
  Script("Outil.sh", "#!/bin/sh\nexit 3\n");
  EXPECT_EQ(Loader::Execute(dir_ + "/OUTIL.SH", ""), 0x8003);
}

}  // namespace
}  // namespace platform
