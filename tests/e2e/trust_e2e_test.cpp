// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The user always has the last word, on a real terminal emulator: a paste
// that starts with "o" does not answer the question a document not trusted
// asks (bracketed paste is on while the reader has the terminal, off for
// programs and at the end), a program that stops itself is continued, and
// one that ignores every signal a terminal sends is ended by three Ctrl-C.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reader_copy.h"
#include "vterm_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kPasteOn[] = "\x1b[?2004h";
constexpr char kPasteOff[] = "\x1b[?2004l";

std::string Contents(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<authoring::Chapter> ScriptDocument(const std::vector<std::string>& script) {
  return {CountedPage("Introduction", {"Voir [Script]"}), CountedPage("Script", script, 'E'),
          CountedPage("Sommaire", {"S"})};
}

// Space ends the script's PAUSE: the introduction comes back whole.
void EndScript(VtermSession& s) {
  s.Send(Text(" "));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5) == Framed(""); })) << s.ScreenDump();
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
}

void QuitReader(VtermSession& s) {
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForText("Voulez-vous quitter")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// The last word the reader wrote about bracketed paste before `before`.
std::string PasteModeBefore(const std::string& output, std::size_t before) {
  const std::size_t on = output.rfind(kPasteOn, before);
  const std::size_t off = output.rfind(kPasteOff, before);
  if (on == std::string::npos && off == std::string::npos) return "none";
  if (off == std::string::npos) return "on";
  if (on == std::string::npos) return "off";
  return on > off ? "on" : "off";
}

TEST(TrustE2eTest, APasteThatStartsWithONeverAnswersTheQuestion) {
  const std::string dir = OwnDir();
  const std::string program = dir + "/note.sh";
  std::ofstream(program) << "#!/bin/sh\nprintf '[%s]' \"$@\" > \"" + dir + "/record\"\n";
  ::chmod(program.c_str(), 0755);
  // A copy of another program: the reader reads it as a file, not trusted.
  const std::string document =
      ReaderCopy(MARKER_IMAGE, ScriptDocument({program + " un", "ECRIT 5 2 30 suite", "PAUSE"}));
  VtermSession s({PAGIRANT_PATH, document});
  ASSERT_TRUE(s.WaitForRow(3, "Voir  Script")) << s.ScreenDump();
  EXPECT_EQ(PasteModeBefore(s.Output(), s.Output().size()), "on");
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitForRow(10, "Ce document veut lancer :")) << s.ScreenDump();
  // The box's text rows, end to end: the program's path, then its argument.
  std::string shown;
  for (int row = 11; s.Row(row).find("[O]ui") == std::string::npos && row < 24; ++row) {
    std::string text = s.Row(row).substr(s.Row(row).find("│ ", 4) + 4, 56);
    shown += text.substr(0, text.find_last_not_of(' ') + 1);
  }
  EXPECT_EQ(shown, program + "un") << s.ScreenDump();
  s.Send("\x1b[200~oui\x1b[201~");  // a paste, as the terminal brackets it
  ASSERT_TRUE(s.WaitStable()) << s.ScreenDump();
  EXPECT_NE(s.Row(10).find("Ce document veut lancer :"), std::string::npos) << s.ScreenDump();
  EXPECT_FALSE(fs::exists(dir + "/record"));

  const std::size_t beforeProgram = s.Output().size();
  // The user's own O, once the box has shown for a while with nothing coming.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  s.Send(Text("o"));
  ASSERT_TRUE(s.WaitForRow(5, "suite")) << s.ScreenDump();
  EXPECT_EQ(Contents(dir + "/record"), "[un]");
  // Off while the program had the terminal, on again after it.
  const std::size_t lent = s.Output().find("\x1b[?1006l", beforeProgram);
  ASSERT_NE(lent, std::string::npos);
  EXPECT_EQ(PasteModeBefore(s.Output(), lent), "off");
  EXPECT_EQ(PasteModeBefore(s.Output(), s.Output().size()), "on");
  EndScript(s);
  QuitReader(s);
  EXPECT_EQ(PasteModeBefore(s.Output(), s.Output().size()), "off");
}

TEST(TrustE2eTest, AProgramThatStopsItselfIsContinued) {
  const std::vector<authoring::Chapter> chapters =
      ScriptDocument({"* kill -STOP $$", "ECRIT 5 2 30 apres le stop", "PAUSE"});
  VtermSession s({ReaderCopy(PAGIRANT_PATH, chapters)});
  ASSERT_TRUE(s.WaitForRow(3, "Voir  Script")) << s.ScreenDump();
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitForRow(5, "apres le stop")) << s.ScreenDump();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CanonicalAndEcho());
  EndScript(s);
  QuitReader(s);
}

TEST(TrustE2eTest, AProgramThatIgnoresSignalsEndsOnThreeCtrlC) {
  const std::string dir = OwnDir();
  const std::string pids = dir + "/pids";
  const std::vector<authoring::Chapter> chapters = ScriptDocument(
      {"* trap '' INT QUIT TERM HUP TSTP; sleep 100000 & echo $$ $! > " + pids + "; wait",
       "ECRIT 5 2 30 apres le piege", "PAUSE"});
  VtermSession s({ReaderCopy(PAGIRANT_PATH, chapters)});
  ASSERT_TRUE(s.WaitForRow(3, "Voir  Script")) << s.ScreenDump();
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(s.WaitUntil([&] { return !Contents(pids).empty(); })) << s.ScreenDump();
  // One Ctrl-C reaches it, and it goes on.
  s.Send(Ctrl('c'));
  ASSERT_TRUE(s.WaitStable(std::chrono::milliseconds(500))) << s.ScreenDump();
  EXPECT_EQ(s.Row(5).find("apres le piege"), std::string::npos) << s.ScreenDump();
  for (int k = 0; k < 2; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    s.Send(Ctrl('c'));
  }
  ASSERT_TRUE(s.WaitForRow(5, "apres le piege")) << s.ScreenDump();
  std::istringstream both(Contents(pids));
  int shell = 0, sleeper = 0;
  both >> shell >> sleeper;
  // Both were sent SIGKILL: gone, or dead and not yet reaped, soon after.
  for (const int pid : {shell, sleeper}) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    const auto ended = [&] {
      const std::string status = Contents(path);
      return status.empty() || status.find("zombie") != std::string::npos;
    };
    EXPECT_TRUE(s.WaitUntil(ended)) << pid << Contents(path);
  }
  EndScript(s);
  QuitReader(s);
}

// A program runs on a terminal of the reader's own: whatever it makes of it
// (raw mode, its own process group in the foreground, keyboard reports),
// three Ctrl-C end it, in the forms a terminal sends them in any keyboard
// mode, and the reader gets its terminal back as it was.
TEST(TrustE2eTest, WhateverAProgramMakesOfItsTerminalTheReaderComesBack) {
  const std::string dir = OwnDir();
  const std::string seen = dir + "/vu";
  struct Case {
    std::string what, command, interrupt;
  };
  const Case cases[] = {
      {"raw mode", "* stty raw -echo; stty size > " + seen + "; sleep 100000", Ctrl('c')},
      {"modifyOtherKeys", "* printf '\\033[>4;2m'; stty size > " + seen + "; sleep 100000",
       "\x1b[27;5;99~"},
      {"the kitty protocol", "* printf '\\033[>1u'; stty size > " + seen + "; sleep 100000",
       "\x1b[99;5u"},
      {"its own group in the foreground",
       "* stty size > " + seen +
           "; python3 -c 'import os; os.setpgid(0, 0); os.tcsetpgrp(0, os.getpgrp())'; sleep "
           "100000",
       Ctrl('c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(seen);
    VtermSession s({ReaderCopy(PAGIRANT_PATH,
                               ScriptDocument({c.command, "ECRIT 5 2 30 de retour", "PAUSE"}))});
    ASSERT_TRUE(s.WaitForRow(3, "Voir  Script")) << s.ScreenDump();
    s.Send(Key(KeyName::kEnter));
    ASSERT_TRUE(s.WaitUntil([&] { return !Contents(seen).empty(); })) << s.ScreenDump();
    EXPECT_EQ(Contents(seen), "25 80\n");  // a DOS program's screen, in a window of any size
    const std::size_t during = s.Output().size();
    for (int k = 0; k < 3; ++k) {
      s.Send(c.interrupt);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(s.WaitForRow(5, "de retour")) << s.ScreenDump();
    EXPECT_FALSE(s.CanonicalAndEcho());
    EXPECT_NE(s.MouseMode(), 0);
    // The keyboard reports no program of the reader's asked for are off again.
    const std::string& out = s.Output();
    EXPECT_NE(out.find("\x1b[>4m", during), std::string::npos);
    EXPECT_NE(out.find("\x1b[<99u", during), std::string::npos);
    s.Send(Text(" "));
    ASSERT_TRUE(s.WaitUntil([&] { return s.Row(5) == Framed(""); })) << s.ScreenDump();
    // Alt-X as xterm sends it in modifyOtherKeys mode still asks to quit.
    s.Send("\x1b[27;3;120~");
    ASSERT_TRUE(s.WaitForText("Voulez-vous quitter")) << s.ScreenDump();
    s.Send(Text("o"));
    EXPECT_EQ(s.WaitExit(), 0);
  }
}

}  // namespace
}  // namespace e2e
