// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
// The built reader with a small document behind it, on a real terminal
// emulator: the first page, a scroll, a link followed and left, clicks (press
// and release in one write, as terminals send them) on links, list windows and
// dialogs, the wheel, keys and terminal replies in one write, a window too
// small or larger than the screen, the quit dialog and the exit code; the
// terminal given back on a signal; redirected input and output, and no
// terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/doc_writer.h"
#include "reader_copy.h"
#include "vterm_session.h"

namespace e2e {
namespace {

// The reader with the document appended, in the test's directory.
std::string ReaderWithDocument() {
  std::vector<std::string> intro = {"Bienvenue", "Voir " + authoring::Link("Un", '[', ']') +
                                                     " ou " + authoring::Link("Deux", '[', ']')};
  for (int i = 3; i <= 32; ++i)
    intro.push_back("Ligne " + std::to_string(i));
  // Introduction names a next chapter and no previous one; Un a previous one.
  return ReaderCopy(PAGIRANT_PATH,
                    {CountedPage("Introduction", intro, 'T', {{"SVT", "Un"}}),
                     CountedPage("Un", {"Page Un", "Fin"}, 'T', {{"PDT", "Deux"}}),
                     CountedPage("Deux", {"Page Deux"}), CountedPage("Sommaire", {"Le sommaire"})});
}

// The marks around a link are drawn in the background's colour: the terminal
// shows blanks there.
const std::string kIntroShown = "Voir  Un  ou  Deux";

// A page is ready for keys once its counter shows: keys typed while a chapter
// loads are dropped, and the counter comes after the load's pause.
bool Ready(VtermSession& s, const std::string& firstRow, const std::string& counter) {
  return s.WaitUntil(
      [&] { return s.Row(3).starts_with(Framed(firstRow)) && s.Row(1).substr(59, 13) == counter; });
}

TEST(ReaderE2eTest, ReadFollowGoBackAndQuit) {
  VtermSession s({ReaderWithDocument()});
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  EXPECT_EQ(s.Row(1).substr(59, 17), "     1/    32 ₧");

  s.Send(Key(KeyName::kDown));  // the current line walks to the last row, then scrolls
  ASSERT_TRUE(Ready(s, kIntroShown, "    22/    32")) << s.ScreenDump();

  s.Send(Key(KeyName::kTab));
  s.Send(Key(KeyName::kEnter));
  ASSERT_TRUE(Ready(s, "Page Deux", "     1/     1")) << s.ScreenDump();

  s.Send(Key(KeyName::kEsc));  // back on the line left
  ASSERT_TRUE(Ready(s, kIntroShown, "     2/    32")) << s.ScreenDump();

  s.Send(Click(8, 3));  // the "U" of "Un"
  ASSERT_TRUE(Ready(s, "Page Un", "     1/     2")) << s.ScreenDump();

  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  EXPECT_NE(s.Row(14).find("[O]ui       [N]on"), std::string::npos);
  s.Send(Text("n"));  // the box goes, the page stays
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(13) == Framed(""); })) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// A terminfo directory of the test's own, compiled by tic, where the entry
// pagirant-direct is xterm-256color's with the RGB flag.
std::filesystem::path DirectColourTerminfo() {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("terminfo-e2e." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path source = dir / "direct.src";
  std::ofstream(source) << "pagirant-direct|xterm-256color with direct colour,\n"
                           "\tRGB, use=xterm-256color,\n";
  const std::string tic = "tic -x -o '" + dir.string() + "' '" + source.string() + "'";
  EXPECT_EQ(std::system(tic.c_str()), 0);
  return dir;
}

// What the terminal says of its colours chooses the palette: the VGA's exact
// values in 24-bit colour, or the terminal's own 16. The emulator, asked,
// says it keeps a 24-bit colour; a silent one says nothing, and only the
// environment speaks, or TERM's terminfo entry. The page's text is yellow
// (0Eh) on blue (1).
TEST(ReaderE2eTest, TheTerminalsWordChoosesThePalette) {
  struct Case {
    bool answers;
    std::vector<std::string> environment;
    bool vga;
  };
  const std::filesystem::path terminfoDir = DirectColourTerminfo();
  const std::string terminfo = "TERMINFO=" + terminfoDir.string();
  for (const Case& c :
       {Case{false, {}, false}, Case{true, {}, true}, Case{false, {"COLORTERM=truecolor"}, true},
        Case{false, {"COLORTERM=24bit"}, true}, Case{true, {"PAGIRANT_COLOURS=16"}, false},
        Case{false, {"COLORTERM=truecolor", "PAGIRANT_COLOURS=16"}, false},
        Case{false, {"PAGIRANT_COLOURS=vga"}, true},
        Case{false, {"TERM=pagirant-direct", terminfo}, true},
        Case{false, {"TERM=pagirant-direct", terminfo, "PAGIRANT_COLOURS=16"}, false},
        Case{false, {"TERM=pagirant-direct", "TERMINFO=/nowhere"}, false},
        // The Linux console is never asked, and its palette is the VGA's.
        Case{true, {"TERM=linux"}, false}}) {
    SCOPED_TRACE(testing::PrintToString(c.environment) + (c.answers ? " answering" : " silent"));
    SessionOptions options;
    options.unset = {"COLORTERM", "PAGIRANT_COLOURS"};
    options.environment = c.environment;
    options.answers = c.answers;
    VtermSession s({ReaderWithDocument()}, options);
    ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
    const Cell letter = s.CellAt(3, 2);
    ASSERT_EQ(letter.text, "B");
    if (c.vga) {
      ASSERT_EQ(letter.foreground, kRgbColour);
      EXPECT_EQ(letter.foregroundRgb, 0xFFFF55u);
      ASSERT_EQ(letter.background, kRgbColour);
      EXPECT_EQ(letter.backgroundRgb, 0x0000AAu);
    } else {
      EXPECT_EQ(letter.foreground, 11);  // bright yellow
      EXPECT_EQ(letter.background, 4);   // blue
    }
    s.Send(Alt("x"));
    ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
    s.Send(Text("o"));
    EXPECT_EQ(s.WaitExit(), 0);
  }
  std::filesystem::remove_all(terminfoDir);
}

// Every glyph goes out in UTF-8: in a locale of another character set the
// reader says so in one line, with what to do, before the screen is taken.
// A UTF-8 locale that is not installed still names its character set.
TEST(ReaderE2eTest, ALocaleThatIsNotUtf8IsSaidBeforeTheScreenIsTaken) {
  const std::string reader = ReaderWithDocument();
  struct Case {
    std::vector<std::string> environment;
    std::string line;  // empty: the reader starts
  };
  const std::string start = "il faut un terminal UTF-8, et ";
  const std::string advice = " n'est pas en UTF-8 ; lancez-le dans un terminal UTF-8 avec ";
  const Case cases[] = {
      {{"LANG=C"}, start + "la langue LANG=C" + advice + "LANG=C.UTF-8, par exemple."},
      {{"LANG=C.UTF-8", "LC_ALL=POSIX"},
       start + "la langue LC_ALL=POSIX" + advice + "LC_ALL=C.UTF-8, par exemple."},
      {{"LC_CTYPE=fr_FR.ISO-8859-1"},
       start + "la langue LC_CTYPE=fr_FR.ISO-8859-1" + advice + "LC_CTYPE=C.UTF-8, par exemple."},
      {{},
       start + "sans LC_ALL, LC_CTYPE ni LANG, la langue" + advice + "LANG=C.UTF-8, par exemple."},
      {{"LANG=fr_FR.UTF-8"}, ""},
      {{"LC_ALL=C.utf8"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.environment));
    SessionOptions options;
    options.columns = 400;  // the whole line on one row, after a long path
    options.unset = {"LANG", "LC_ALL", "LC_CTYPE"};
    options.environment = c.environment;
    VtermSession s({reader}, options);
    if (c.line.empty()) {
      ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
      s.Send(Alt("x"));
      ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
      s.Send(Text("o"));
      EXPECT_EQ(s.WaitExit(), 0);
      continue;
    }
    EXPECT_EQ(s.WaitExit(), 1);
    EXPECT_EQ(s.Output().find("\x1b["), std::string::npos) << "the screen was taken";
    EXPECT_EQ(s.Row(1).substr(0, reader.size() + 3 + c.line.size()), reader + " : " + c.line)
        << s.ScreenDump();
    EXPECT_EQ(s.Row(2), std::string(400, ' ')) << "one line";
  }
}

TEST(ReaderE2eTest, ASignalThatEndsTheReaderGivesTheTerminalBack) {
  const std::string reader = ReaderWithDocument();
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGRTMIN + 3}) {
    VtermSession s({reader});
    ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
    ASSERT_TRUE(s.AltScreen());
    ::kill(s.Pid(), signal);
    EXPECT_EQ(s.WaitExit(), 128 + signal) << signal;  // it still dies of the signal
    EXPECT_FALSE(s.AltScreen()) << signal;
    EXPECT_EQ(s.MouseMode(), 0) << signal;
    EXPECT_TRUE(s.CursorVisible()) << signal;
    EXPECT_TRUE(s.CanonicalAndEcho()) << signal;
  }
}

// Every click below comes as a terminal sends a quick one: press and release
// in one write.
TEST(ReaderE2eTest, ListButtonsAndDialogAnswersTakeAClickInOneWrite) {
  const std::string spooled = testing::TempDir() + "/reader_e2e.spooled";
  const std::string bin = testing::TempDir() + "/reader_e2e.bin";
  std::filesystem::remove(spooled);
  std::filesystem::create_directories(bin);
  {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\n/bin/cat > " << spooled << "\n";
  }
  std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
  SessionOptions options;
  options.environment = {"PATH=" + bin};
  VtermSession s({ReaderWithDocument()}, options);
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send(Click(8, 4));  // "Un", then back: the history holds Introduction
  ASSERT_TRUE(Ready(s, "Page Un", "     1/     2")) << s.ScreenDump();

  // The history list: Down (nothing below), then Enter.
  s.Send(Key(KeyName::kPgUp, kCtrl));
  ASSERT_TRUE(s.WaitForRow(6, "►Introduction")) << s.ScreenDump();
  s.Send(Click(44, 21));
  s.Send(Click(50, 21));
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();

  // The keyword index: Deux, Introduction, Sommaire, Un; Down twice, Up, Enter.
  s.Send(Key(KeyName::kPgDn, kCtrl));
  ASSERT_TRUE(s.WaitForRow(6, "►Deux")) << s.ScreenDump();
  s.Send(Click(44, 21) + Click(44, 21));
  ASSERT_TRUE(s.WaitForRow(8, "►Sommaire")) << s.ScreenDump();
  s.Send(Click(42, 21));
  ASSERT_TRUE(s.WaitForRow(7, "►Introduction")) << s.ScreenDump();
  s.Send(Click(44, 21));
  ASSERT_TRUE(s.WaitForRow(8, "►Sommaire")) << s.ScreenDump();
  s.Send(Click(50, 21));
  ASSERT_TRUE(Ready(s, "Le sommaire", "     1/     1")) << s.ScreenDump();

  // The print dialog: D opens the name box, which Esc closes; I prints.
  s.Send(Alt("p"));
  ASSERT_TRUE(s.WaitForRow(13, "Choix du p")) << s.ScreenDump();
  s.Send(Click(45, 14));
  ASSERT_TRUE(s.WaitForRow(17, "Fichier à Créer ?")) << s.ScreenDump();
  s.Send(Key(KeyName::kEsc));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(17) == Framed(""); })) << s.ScreenDump();
  s.Send(Alt("p"));
  ASSERT_TRUE(s.WaitForRow(13, "Choix du p")) << s.ScreenDump();
  s.Send(Click(28, 14));
  ASSERT_TRUE(s.WaitUntil([&] {
    std::ifstream printed(spooled);
    const std::string text((std::istreambuf_iterator<char>(printed)),
                           std::istreambuf_iterator<char>());
    return text.find("Le sommaire") != std::string::npos;
  })) << s.ScreenDump();

  // The quit dialog: N keeps reading, O ends.
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Click(44, 14));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Row(13) == Framed(""); })) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Click(32, 14));
  EXPECT_EQ(s.WaitExit(), 0);
}

// Two keys in one write, the first with Shift: each is read with its own
// shift state. On Introduction (a next chapter, no previous one) Shift-Up
// does nothing and Down scrolls; on Un Shift-Up enters Deux, and the Down,
// typed ahead of that change, goes with the keyboard flush after it.
TEST(ReaderE2eTest, KeysInOneWriteKeepTheirOwnShiftState) {
  VtermSession s({ReaderWithDocument()});
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send(Key(KeyName::kUp, kShift) + Key(KeyName::kDown));
  ASSERT_TRUE(Ready(s, kIntroShown, "    22/    32")) << s.ScreenDump();
  s.Send(Click(8, 3));  // the "U" of "Un"
  ASSERT_TRUE(Ready(s, "Page Un", "     1/     2")) << s.ScreenDump();
  s.Send(Key(KeyName::kUp, kShift) + Key(KeyName::kDown));
  ASSERT_TRUE(Ready(s, "Page Deux", "     1/     1")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// A notch scrolls three lines: three Downs show lines 4.. with the current
// line 24; three Ups walk it back to the first row and scroll to the top.
TEST(ReaderE2eTest, TheWheelScrollsThePage) {
  VtermSession s({ReaderWithDocument()});
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send(Mouse(MouseButton::kWheelDown, MouseAction::kPress, 40, 10));
  ASSERT_TRUE(Ready(s, "Ligne 4", "    24/    32")) << s.ScreenDump();
  s.Send(Mouse(MouseButton::kWheelUp, MouseAction::kPress, 40, 10));
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Click(32, 14));
  EXPECT_EQ(s.WaitExit(), 0);
}

// Replies a terminal sends (here a DCS, an OSC and a cursor report) are no
// keys: Alt-P would open the print dialog, Shift-F3 or Down would act.
TEST(ReaderE2eTest, TerminalRepliesAreNoKeys) {
  VtermSession s({ReaderWithDocument()});
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send("\x1bP1$r0 q\x1b\\\x1b]11;rgb:0000/0000/0000\x07\x1b[?12;2R\x1b_A\x1b\\" +
         Key(KeyName::kDown));
  ASSERT_TRUE(Ready(s, kIntroShown, "    22/    32")) << s.ScreenDump();
  EXPECT_EQ(s.Row(14), Framed("Ligne 13"));  // no dialog over the page
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

// On a terminal larger than the screen, a click on no cell of it does
// nothing; one on the screen still acts.
TEST(ReaderE2eTest, ClicksBesideTheScreenAreNoClicks) {
  SessionOptions options;
  options.rows = 30;
  options.columns = 100;
  VtermSession s({ReaderWithDocument()}, options);
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  // Beside the key bar's "Aide F1", beside the last window row, below "Fin".
  s.Send(Click(90, 25) + Click(95, 23) + Click(7, 28) + Click(90, 28, MouseButton::kRight));
  s.Send(Click(13, 25));  // the bar's page-down arrow
  ASSERT_TRUE(Ready(s, "Ligne 12", "    32/    32")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

const std::string kTooSmall = "Fenêtre trop petite";
const std::string kWayOut = "ou tapez Ctrl-C pour quitter.";

// An 80 x 24 terminal shows the message at once; keys and clicks typed
// while it shows do nothing, and the page comes back as it was.
TEST(ReaderE2eTest, ATooSmallWindowTakesNoInput) {
  SessionOptions options;
  options.rows = 24;
  VtermSession s({ReaderWithDocument()}, options);
  ASSERT_TRUE(s.WaitForText(kWayOut)) << s.ScreenDump();
  EXPECT_TRUE(s.WaitForText(kTooSmall + " : 80 x 24")) << s.ScreenDump();
  EXPECT_TRUE(s.WaitForText("Il faut au moins 80 x 25.")) << s.ScreenDump();
  s.Send(Key(KeyName::kF1) + Key(KeyName::kTab) + Key(KeyName::kEnter) + Key(KeyName::kPgDn) +
         Click(8, 4) + Alt("x"));
  s.WaitStable();
  s.Resize(25, 80);
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  EXPECT_EQ(s.Row(13), Framed("Ligne 11"));  // no dialog either

  s.Resize(20, 60);
  ASSERT_TRUE(s.WaitForText(kTooSmall + " : 60 x 20")) << s.ScreenDump();
  s.Send(Key(KeyName::kDown) + Text("o"));
  s.WaitStable();
  s.Resize(25, 80);
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(ReaderE2eTest, CtrlCLeavesATooSmallWindowWithTheTerminalRestored) {
  SessionOptions options;
  options.rows = 24;
  VtermSession s({ReaderWithDocument()}, options);
  ASSERT_TRUE(s.WaitForText(kWayOut)) << s.ScreenDump();
  s.Send(Ctrl('c'));
  EXPECT_EQ(s.WaitExit(), 130);
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.MouseMode(), 0);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.CanonicalAndEcho());
}

TEST(ReaderE2eTest, RedirectedInputAndOutputStillShowOnTheTerminal) {
  VtermSession s({"/bin/sh", "-c", "exec \"$0\" </dev/null >/dev/null", ReaderWithDocument()});
  ASSERT_TRUE(Ready(s, "Bienvenue", "     1/    32")) << s.ScreenDump();
  s.Send(Alt("x"));
  ASSERT_TRUE(s.WaitForRow(13, "Voulez-vous quitter ?")) << s.ScreenDump();
  s.Send(Text("o"));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(ReaderE2eTest, WithoutATerminalItSaysSoAndWritesNothing) {
  const std::string reader = ReaderWithDocument();
  const std::string out = reader + ".out", err = reader + ".err";
  // setsid: a new session, which has no controlling terminal to open.
  const std::string command = "setsid -w " + reader + " </dev/null >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(std::filesystem::file_size(out), 0u);
  std::ifstream message(err);
  const std::string said((std::istreambuf_iterator<char>(message)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(said, reader + " : aucun terminal pour l'affichage.\n");
}

}  // namespace
}  // namespace e2e
